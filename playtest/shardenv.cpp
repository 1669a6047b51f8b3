/*
 * Turns the variables a batch scheduler sets into a shard number and a shard count. The spec is
 * parsed first, then a Slurm array task is looked for, and a Kubernetes index only when there is
 * none. The variables are read through the lookup passed in, so the caller decides where they come
 * from. The two results are written only on success.
 */
#include "shardenv.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{

// A variable holding a whole number from a_min; false when unset.
bool numberOf(EnvironmentLookup a_lookup, const char* a_name, long long a_min, long long& a_value, bool& a_bad)
{
    // An empty variable counts as unset, not as bad.
    const char* text = a_lookup(a_name);
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(text, &end, 10);
    // Text without any digits is caught by the test of *end, since strtoll then leaves end at the
    // start of the text.
    if (errno != 0 || *end != '\0' || value < a_min || value > INT_MAX)
    {
        a_bad = true;
        return false;
    }
    a_value = value;
    return true;
}

}  // namespace

bool shardFromEnvironment(const std::string& a_spec, EnvironmentLookup a_lookup, int& a_shard, int& a_shards,
                          std::string& a_error)
{
    // 0 stands for a plain "auto", with no count to check against.
    long long given = 0;
    bool bad = false;
    if (a_spec != "auto")
    {
        std::string count = a_spec.compare(0, 5, "auto/") == 0 ? a_spec.substr(5) : std::string();
        char* end = nullptr;
        errno = 0;
        // The first character must be a digit because strtoll would also take spaces or a sign.
        // When it is not, end stays null, but given is 0 and the test below stops before reading
        // *end.
        given = count.empty() || count[0] < '0' || count[0] > '9' ? 0 : strtoll(count.c_str(), &end, 10);
        if (given < 1 || given > INT_MAX || errno != 0 || *end != '\0')
        {
            a_error = "bad --shard '" + a_spec + "' (K/N, auto or auto/N)";
            return false;
        }
    }
    long long id = 0, min = 0, max = 0, step = 1, count = 0;
    if (numberOf(a_lookup, "SLURM_ARRAY_TASK_ID", 0, id, bad))
    {
        bool haveMin = numberOf(a_lookup, "SLURM_ARRAY_TASK_MIN", 0, min, bad);
        bool haveMax = numberOf(a_lookup, "SLURM_ARRAY_TASK_MAX", 0, max, bad);
        numberOf(a_lookup, "SLURM_ARRAY_TASK_STEP", 1, step, bad);
        bool haveCount = numberOf(a_lookup, "SLURM_ARRAY_TASK_COUNT", 1, count, bad);
        if (bad || !haveMin || !haveMax || id < min || id > max || (id - min) % step != 0)
        {
            a_error = "--shard auto: the Slurm array variables (SLURM_ARRAY_TASK_ID, _MIN, _MAX, _STEP) do not "
                      "name a task of the array";
            return false;
        }
        // IDs 1, 4, 7 and 10 (step 3) give (10 - 1) / 3 + 1 = 4 shards, and ID 7 is shard (7 - 1)
        // / 3 + 1 = 3.
        long long shards = (max - min) / step + 1;
        if ((haveCount && count != shards) || (given && given != shards))
        {
            a_error = "--shard auto: the Slurm array has " + std::to_string(shards) + " tasks, but " +
                      (given ? "--shard gives " + std::to_string(given)
                             : "SLURM_ARRAY_TASK_COUNT says " + std::to_string(count));
            return false;
        }
        a_shard = int((id - min) / step + 1);
        a_shards = int(shards);
        return true;
    }
    if (numberOf(a_lookup, "JOB_COMPLETION_INDEX", 0, id, bad))
    {
        if (!given || id >= given)
        {
            a_error = given ? "--shard auto/" + std::to_string(given) + ": JOB_COMPLETION_INDEX " +
                                  std::to_string(id) + " is not below the completions count"
                            : std::string("--shard auto: a Kubernetes Indexed Job needs its completions count, as "
                                          "--shard auto/N");
            return false;
        }
        // The index counts from 0 and shards from 1: index 0 with auto/8 is shard 1/8.
        a_shard = int(id + 1);
        a_shards = int(given);
        return true;
    }
    a_error = bad ? "--shard auto: a scheduler variable is not a whole number"
                  : "--shard auto: no Slurm array task (SLURM_ARRAY_TASK_ID) or Kubernetes Indexed Job "
                    "(JOB_COMPLETION_INDEX) to take the shard from";
    return false;
}
