#!/usr/bin/env bash
# README's GNU parallel recipe against this machine: the command as README shows it (over
# a few short runs) with its hosts replaced by the local machine, its parts joined with
# README's join recipes and compared byte for byte with the same sweep on one machine.
# Usage: parallel_sweep.sh KELVANE_BATCH README
set -euo pipefail

program=$(realpath "$1")
readme=$2
source "$(dirname "$0")/recipes.sh"

require_tools parallel
[[ $(parallel --version 2> /dev/null) == "GNU parallel"* ]] ||
    skip "the parallel on the path is not GNU parallel (scripts/setup.sh installs it)"

work=$(mktemp -d /tmp/kelvane-parallel.XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
export PATH="$(dirname "$program"):$PATH"
# GNU parallel keeps its settings and temporary files under HOME.
export HOME=$work

recipe=$(readme_block "parallel -S" | shrink_sweep)
hosts="-S host1,host2,host3"
grep -qF -- "$hosts" <<< "$recipe" || fail "no '$hosts' in README's recipe:"$'\n'"$recipe"
recipe=${recipe//$hosts/-S :}
printf '%s\n' "$recipe" > "$work/sweep.sh"

started=$SECONDS
(cd "$work" && bash -euo pipefail sweep.sh) || fail "README's GNU parallel recipe failed"
echo "GNU parallel over 3 shards done in $((SECONDS - started)) s"
for shard in 1 2 3; do
    [ -s "$work/part-$shard.csv" ] || fail "shard $shard wrote no part-$shard.csv"
done

# The arguments of the first shard as GNU parallel would pass them.
dry_run=$(cd "$work" && sed 's/^parallel /parallel --dry-run /' sweep.sh | bash 2> /dev/null |
    grep -- '--shard 1/3')
read -r -a shard_arguments <<< "$dry_run"
[ "${shard_arguments[0]:-}" = kelvane-batch ] || fail "no shard 1/3 in the dry run: $dry_run"
whole_sweep_options "${shard_arguments[@]:1}" | run_whole_sweep "$work"
join_and_compare "$work"
