#!/usr/bin/env bash
# playtest on a real batch scheduler: a one-node Slurm cluster on this machine (its own
# slurm.conf in a scratch folder, free ports, no authentication, both daemons run in the
# foreground by this script and stopped with scontrol shutdown; the node claims four CPUs so
# the four tasks start together), a 4-task array through
# scripts/playtest_slurm.sh, and its merged output byte for byte equal to one process's.
# Skipped (status 77) only where the Slurm packages are not installed.
#   slurm.sh PLAYTEST DATABASE SUBMIT_SCRIPT
set -uo pipefail
playtest=$(realpath "$1")
db=$(realpath "$2")
submit=$(realpath "$3")
for tool in slurmctld slurmd sbatch scontrol squeue; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/deps.sh test installs slurmctld, slurmd and slurm-client)"
        exit 77
    fi
done
work=$(mktemp -d)
ctld=
slurmd=
cleanup() {
    # Daemons that did not stop on scontrol shutdown are ended here, by their own ids.
    for pid in $ctld $slurmd; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log "$work"/out/*.log; do
        [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }
    done
    exit 1
}

read -r ctldPort nodePort < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s:
    x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
node=$(hostname -s)
user=$(id -un)
mkdir -p "$work/state" "$work/spool" "$work/out"
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=playtest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctldPort
SlurmdPort=$nodePort
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/none
CredType=cred/none
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
MpiDefault=none
SwitchType=switch/none
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
SlurmdTimeout=30
MessageTimeout=5
NodeName=$node NodeAddr=127.0.0.1 CPUs=4 RealMemory=1000 State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF

slurmctld -D -i -f "$SLURM_CONF" >"$work/ctld.out" 2>&1 &
ctld=$!
slurmd -D -f "$SLURM_CONF" >"$work/slurmd.out" 2>&1 &
slurmd=$!
for _ in $(seq 100); do
    scontrol show node "$node" 2>/dev/null | grep -q 'State=IDLE' && break
    sleep 0.1
done
scontrol show node "$node" 2>/dev/null | grep -q 'State=IDLE' || fail "the node never became idle"

options=(--db "$db" --games 9 --persona random,greedy-score --seed 3 --max-moves 30)
"$submit" 4 "$work/out" "${options[@]}" >"$work/submit.txt" || fail "submitting exited $?"
merge=$(sed -n 's/.*merge job \([0-9]*\).*/\1/p' "$work/submit.txt")
[ -n "$merge" ] || fail "no merge job: $(cat "$work/submit.txt")"
for _ in $(seq 600); do
    [ -z "$(squeue -h 2>/dev/null)" ] && break
    sleep 0.1
done
[ -z "$(squeue -h)" ] || fail "jobs still queued: $(squeue -h)"

(cd "$work" && "$playtest" "${options[@]}" --jobs 2 --json one.json --csv one.csv --html one.html >one.txt) ||
    fail "the one-process run exited $?"
for k in 1 2 3 4; do
    grep -q '"shard": "'$k'/4"' "$work/out/shard-$k.json" 2>/dev/null || fail "task $k did not play shard $k/4"
done
for file in json csv html; do
    cmp -s "$work/one.$file" "$work/out/all.$file" || fail "the merged $file differs from one process's"
done
cmp -s "$work/one.txt" "$work/out/summary.txt" || fail "the merged summary differs from one process's"

scontrol shutdown >/dev/null 2>&1 || fail "scontrol shutdown failed"
for _ in $(seq 100); do
    kill -0 "$ctld" 2>/dev/null || kill -0 "$slurmd" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$ctld" 2>/dev/null && fail "slurmctld did not stop on scontrol shutdown"
kill -0 "$slurmd" 2>/dev/null && fail "slurmd did not stop on scontrol shutdown"
ctld=
slurmd=
echo "the 4-task Slurm array merged equals one process's run"
