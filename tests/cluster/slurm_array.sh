#!/usr/bin/env bash
# README's Slurm job array on a real one-node Slurm cluster started for the test: the job
# script as README shows it (over a few short runs), submitted with sbatch --wait, its
# eight shards' parts joined with README's join recipes and compared byte for
# byte with the same sweep on one machine.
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

jobs=$work/jobs
mkdir "$jobs"
readme_block "#SBATCH" | shrink_sweep > "$jobs/sweep.sh"
shards=8
grep -qF -- "--array=1-$shards" "$jobs/sweep.sh" || fail "README's job array is not 1-$shards"
# The script asks for four cores a task; a test machine may have fewer, so the cores come
# from sbatch's command line, which takes precedence.
submitted=$SECONDS
# In the background, so that a signal to the test is handled at once, not after the array.
(cd "$jobs" && exec timeout 120 sbatch --wait --cpus-per-task=1 sweep.sh) &
sbatch_pid=$!
wait "$sbatch_pid" || {
    for log in "$jobs"/slurm-*.out; do
        echo "--- $log" && cat "$log"
    done >&2
    slurm_fail "the job array failed"
}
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
    SLURM_ARRAY_TASK_ID=1 SLURM_CPUS_PER_TASK=1 bash -c 'kelvane-batch() { printf "%s\n" "$@"; }; script=$1; shift; source "$script"' \
        _ "$jobs/sweep.sh"
)
whole_sweep_options "${shard_arguments[@]}" | run_whole_sweep "$jobs"
join_and_compare "$jobs"
echo "passed in $((SECONDS - started)) s"
