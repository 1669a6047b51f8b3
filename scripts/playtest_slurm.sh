#!/usr/bin/env bash
# Runs playtest on a Slurm cluster: an array job of N tasks, each playing its shard of the
# games (--shard auto reads the task from Slurm), then a merge job that starts once every
# task has succeeded and writes what one run of all games would. Prints the two job ids.
#   scripts/playtest_slurm.sh N OUTDIR [playtest options...]
# OUTDIR (on storage every node sees) gets shard-K.json, the merged all.json, all.csv,
# all.html and summary.txt, and the jobs' logs. PLAYTEST names the program (default: the
# build tree's, made absolute); SBATCH_OPTIONS adds options for both sbatch calls (a
# partition, an account, a time limit).
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: scripts/playtest_slurm.sh N OUTDIR [playtest options...]" >&2
    exit 2
fi
tasks=$1
out=$2
shift 2
case $tasks in
    '' | *[!0-9]* | 0*) echo "playtest_slurm.sh: N must be a count from 1, not '$tasks'" >&2; exit 2 ;;
esac
playtest=$(realpath "${PLAYTEST:-$(dirname "$0")/../build/playtest}")
mkdir -p "$out"
out=$(realpath "$out")
read -r -a extra <<<"${SBATCH_OPTIONS:-}"

# The options reach the jobs quoted, whatever they hold.
options=$(printf '%q ' "$@")
array=$(sbatch --parsable "${extra[@]}" --array="1-$tasks" --job-name=playtest-shards \
    --output="$out/shard-%a.log" --chdir="$out" \
    --wrap="$(printf '%q' "$playtest") $options --jobs \"\${SLURM_CPUS_ON_NODE:-1}\" --shard auto \
--json \"shard-\$SLURM_ARRAY_TASK_ID.json\" >/dev/null")
array=${array%%;*}
shards=$(for k in $(seq "$tasks"); do printf 'shard-%s.json ' "$k"; done)
merge=$(sbatch --parsable "${extra[@]}" --dependency="afterok:$array" --job-name=playtest-merge \
    --output="$out/merge.log" --chdir="$out" \
    --wrap="$(printf '%q' "$playtest") merge $shards --json all.json --csv all.csv --html all.html >summary.txt")
echo "array job ${array}, merge job ${merge%%;*}"
