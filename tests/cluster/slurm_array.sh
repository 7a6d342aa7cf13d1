#!/usr/bin/env bash
# README's Slurm job array on a real one-node Slurm cluster started for the test:
#   - the job script as README shows it (over a few short runs), submitted with
#     sbatch --wait, its eight shards' parts joined with README's join recipes and compared
#     byte for byte with the same sweep on one machine;
#   - a task stopped as at its time limit and submitted again, which goes on from its kept
#     runs to the part an uninterrupted task writes.
# Usage: slurm_array.sh KELVANE_BATCH README
set -euo pipefail

program=$(realpath "$1")
readme=$2
source "$(dirname "$0")/recipes.sh"
source "$(dirname "$0")/slurm.sh"

require_tools munged munge slurmctld slurmd sbatch squeue sinfo scontrol scancel
# slurmd starts every job as the user who submitted it, which takes root.
[ "$(id -u)" -eq 0 ] || skip "slurmd needs root to start jobs (this test runs as $(id -un))"

# Short, as a socket's path has a limit, and open to enter, as munged requires of the
# folders above its socket.
work=$(mktemp -d /tmp/kelvane-slurm.XXXXXX)
chmod 755 "$work"
sbatch_pid=
cleanup() {
    [ -z "$sbatch_pid" ] || kill "$sbatch_pid" 2> /dev/null || true
    stop_slurm
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export PATH="$(dirname "$program"):$PATH"
started=$SECONDS
start_slurm "$work/cluster"
echo "cluster up in $((SECONDS - started)) s"

# Submits a job in DIR with sbatch --wait and waits for it in the background, so that a
# signal to the test is handled at once; on failure shows the jobs' logs.
sbatch_wait() {  # sbatch_wait DIR SBATCH-ARGUMENTS...
    local dir=$1
    shift
    (cd "$dir" && exec timeout 120 sbatch --wait "$@") &
    sbatch_pid=$!
    wait "$sbatch_pid" || {
        for log in "$dir"/slurm-*.out; do
            echo "--- $log" && cat "$log"
        done >&2
        slurm_fail "the job ($*) failed"
    }
    sbatch_pid=
}

jobs=$work/jobs
mkdir "$jobs"
readme_block "#SBATCH" | shrink_sweep > "$jobs/sweep.sh"
shards=8
grep -qF -- "--array=1-$shards" "$jobs/sweep.sh" || fail "README's job array is not 1-$shards"
# The script asks for four cores a task; a test machine may have fewer, so the cores come
# from sbatch's command line, which takes precedence.
submitted=$SECONDS
sbatch_wait "$jobs" --cpus-per-task=1 sweep.sh
echo "job array of $shards shards done in $((SECONDS - submitted)) s"
for shard in $(seq "$shards"); do
    [ -s "$jobs/part-$shard.csv" ] || slurm_fail "shard $shard wrote no part-$shard.csv"
    # --progress: the task's log ends with the line of a finished shard.
    log=$(echo "$jobs"/slurm-*_"$shard".out)
    grep -q "^kelvane-batch: .* runs, .* done in " "$log" ||
        fail "no progress line in $log: $(cat "$log")"
done

# One shard's arguments as the script passes them, with the array's variables set.
mapfile -t shard_arguments < <(
    SLURM_ARRAY_TASK_ID=1 SLURM_CPUS_PER_TASK=1 bash -c \
        'kelvane-batch() { printf "%s\n" "$@"; }; script=$1; shift; source "$script"' \
        _ "$jobs/sweep.sh"
)
whole_sweep_options "${shard_arguments[@]}" | run_whole_sweep "$jobs"
join_and_compare "$jobs"

# A time limit, as scancel gives it too: SIGTERM, and SIGKILL after KillWait. The runs
# are long enough that the task is still at work when its first run is kept.
limit=$work/limit
mkdir "$limit" "$limit/one-machine"
readme_block "#SBATCH" | sed 's/--runs 10/--runs 2/; s/--chronons 5000/--chronons 20000 --no-stop/' \
    > "$limit/sweep.sh"
cp "$limit/sweep.sh" "$limit/one-machine/"
limited=$SECONDS
job=$(cd "$limit" && sbatch --parsable --array=2 --cpus-per-task=1 sweep.sh)
kept_runs() { cut -d' ' -f1 "$limit/part-2.csv.partial/done" 2> /dev/null || echo 0; }
for _ in $(seq 600); do
    [ "$(kept_runs)" -ge 1 ] && break
    sleep 0.1
done
[ "$(kept_runs)" -ge 1 ] || slurm_fail "task 2 kept no finished run within a minute"
scancel "$job"
for _ in $(seq 300); do
    [ -z "$(squeue --noheader)" ] && break
    sleep 0.2
done
log=$limit/slurm-${job}_2.out
[ ! -e "$limit/part-2.csv" ] || fail "task 2 ended before it was stopped; make its runs longer"
grep -q "^kelvane-batch: interrupted: .* runs are kept in 'part-2.csv.partial'" "$log" ||
    slurm_fail "the stopped task did not keep its runs: $(cat "$log")"
echo "task 2 stopped with $(kept_runs) runs kept"
sbatch_wait "$limit" --array=2 --cpus-per-task=1 sweep.sh
(cd "$limit/one-machine" && SLURM_ARRAY_TASK_ID=2 SLURM_CPUS_PER_TASK=1 bash sweep.sh 2> /dev/null)
for file in part-2.csv summary-2.csv; do
    cmp "$limit/one-machine/$file" "$limit/$file" ||
        fail "the resumed task's $file differs from an uninterrupted one's"
done
echo "task 2 resumed to the files of an uninterrupted task in $((SECONDS - limited)) s"
echo "passed in $((SECONDS - started)) s"
