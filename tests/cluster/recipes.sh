# Sourced by the cluster tests: README's cluster recipes, made small enough for a test,
# and the comparison of what they produce with the same sweep on one machine.
# The sourcing script sets `readme` (the path of README.md) and `work` (an empty folder).

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

require_tools() {
    for tool in "$@"; do
        command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
    done
}

# Prints the first ```sh block of README's "Clusters" section that contains TEXT, without
# the indentation of a block inside a list item.
readme_block() {  # readme_block TEXT
    local block
    block=$(awk -v text="$1" '
        /^#+ / { inside = ($0 ~ /^### Clusters$/) }
        inside && !open && /^ *```sh$/ { code = ""; open = 1; indent = index($0, "`") - 1; next }
        inside && open && /^ *```$/ { open = 0; if (index(code, text)) { printf "%s", code; exit } }
        open { code = code substr($0, indent + 1) "\n" }
    ' "$readme")
    [ -n "$block" ] || fail "README's Clusters section has no sh block with '$1'"
    printf '%s' "$block"
}

# The recipes sweep thousands of long runs; the tests run the same commands over a few
# short runs. Every replacement in a recipe that runs kelvane-batch must find its text, so
# that the recipe under test is still the one README shows.
shrink_sweep() {  # shrink_sweep < RECIPE > SMALLER
    local recipe from
    recipe=$(cat)
    if grep -qF kelvane-batch <<< "$recipe"; then
        for from in "--runs 10" "--chronons 5000"; do
            grep -qF -- "$from" <<< "$recipe" ||
                fail "no '$from' in README's recipe:"$'\n'"$recipe"
        done
    fi
    recipe=${recipe//--runs 10/--runs 2}
    recipe=${recipe//--chronons 5000/--chronons 150}
    printf '%s\n' "$recipe"
}

# The options of one shard without what only a shard needs: the same sweep on one machine.
whole_sweep_options() {  # whole_sweep_options ARG... (the arguments of one shard's command)
    while [ $# -gt 0 ]; do
        case $1 in
            --shard | --threads | --progress | -o | --output | --summary) shift 2 ;;
            --quiet | -q | --resume) shift ;;
            *)
                printf '%s\n' "$1"
                shift
                ;;
        esac
    done
}

# Runs the whole sweep with the options on standard input (one a line) into
# whole.csv and whole-summary.csv.
run_whole_sweep() {  # run_whole_sweep DIR < OPTIONS
    local options=()
    mapfile -t options
    [ ${#options[@]} -gt 0 ] || fail "no sweep options found in the recipe"
    echo "one machine: kelvane-batch ${options[*]}"
    kelvane-batch "${options[@]}" --quiet -o "$1/whole.csv" --summary "$1/whole-summary.csv" ||
        fail "the whole sweep on one machine failed"
}

# Runs every join recipe of README in DIR (a copy of the parts each) and compares the
# joined table and summary with the whole sweep byte for byte.
join_and_compare() {  # join_and_compare DIR
    local dir=$1 name
    local -A recipes=([join]="--join" [sort]="sort -s")
    for name in "${!recipes[@]}"; do
        local joined="$dir/joined-$name"
        rm -rf "$joined"
        mkdir "$joined"
        cp "$dir"/part-*.csv "$dir"/summary-*.csv "$joined"/
        readme_block "${recipes[$name]}" | shrink_sweep > "$joined/join.sh"
        (cd "$joined" && bash -euo pipefail join.sh) || fail "README's $name join failed"
        cmp "$dir/whole.csv" "$joined/sweep.csv" ||
            fail "the $name join of the parts differs from the sweep on one machine"
        cmp "$dir/whole-summary.csv" "$joined/summary.csv" ||
            fail "the $name join of the summaries differs from the summary on one machine"
        local rows=$(($(wc -l < "$joined/sweep.csv") - 1))
        echo "README's $name recipe joined $rows rows, equal to one machine's"
    done
}
