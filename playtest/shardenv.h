// --shard auto: the shard a batch system's array task stands for, read from the variables
// the scheduler sets for it.
//   Slurm job arrays: SLURM_ARRAY_TASK_ID with SLURM_ARRAY_TASK_MIN, SLURM_ARRAY_TASK_MAX
//   and SLURM_ARRAY_TASK_STEP (1 when unset); SLURM_ARRAY_TASK_COUNT, when set, must agree.
//   "--array=1-64" is shards 1/64 ... 64/64, "--array=0-15" 1/16 ... 16/16.
//   Kubernetes Indexed Jobs: JOB_COMPLETION_INDEX (0 ... completions - 1), with the
//   completions count given as "auto/N", which no variable of the pod holds.
#pragma once

#include <string>

typedef const char* (*EnvironmentLookup)(const char* a_name);

// a_spec is "auto" or "auto/N". False with the reason when no scheduler's variables say
// which shard this is, or they contradict each other or N.
bool shardFromEnvironment(const std::string& a_spec, EnvironmentLookup a_lookup, int& a_shard, int& a_shards,
                          std::string& a_error);
