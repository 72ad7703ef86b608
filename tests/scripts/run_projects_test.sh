#!/usr/bin/env bash
# The many-projects runner: every folder gets one report line, in the order given, whichever
# finishes first; a complete analysis reports how its fit ended (t.json) and the chi-square its
# t.res holds, a fit cut by the iteration limit says so, a broken project reports the first error
# line of its own output, the runner exits 1 when any project failed, and a folder path with a
# blank and a dot works.
set -euo pipefail
source_dir=$1
kernel=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$source_dir/examples/two-titrations" "$work/slow one.v2"
cp -r "$source_dir/examples/dimer-titration" "$work/dimer"
cp -r "$source_dir/examples/dimer-titration" "$work/broken"
rm "$work/broken/dimer.dat"
mkdir "$work/empty"
# Two iterations at most: the fit ends at the limit, with results.
cp -r "$source_dir/examples/dimer-titration" "$work/short"
sed 's/^\(MAXIMUM # OF ITERATIONS *\)[0-9]*/\1 2/' "$source_dir/examples/settings/nosim.tbl" >"$work/short/global.tbl"

fail() { echo "FAIL: $*" >&2; exit 1; }
status=0
report=$(TALVOR_KERNEL=$kernel "$source_dir/scripts/run_projects.sh" -j 2 "$work/slow one.v2" "$work/broken" "$work/empty" "$work/dimer" "$work/short") || status=$?
echo "$report"
[ "$status" -eq 1 ] || fail "exit status $status with failed projects, expected 1"
[ "$(echo "$report" | wc -l)" -eq 6 ] || fail "expected a header and five lines"
[ "$(echo "$report" | cut -f1 | tail -n 5 | tr '\n' '|')" = "$work/slow one.v2|$work/broken|$work/empty|$work/dimer|$work/short|" ] || fail "lines out of list order"
for folder in "slow one.v2" dimer; do
  line=$(echo "$report" | grep -F "$work/$folder	")
  end=$(sed -n 's/^  "end": "\(.*\)",$/\1/p' "$work/$folder/t.json")
  [ -n "$end" ] && [ "$(echo "$line" | cut -f2)" = "$end" ] || fail "$folder: the fit's end differs from its t.json"
  expected=$(sed -n 's/^ *Final chisquare = *//p' "$work/$folder/t.res")
  [ "$(echo "$line" | cut -f3)" = "$expected" ] || fail "$folder chi-square differs from its t.res"
done
echo "$report" | grep -F "$work/short	iteration limit	" >/dev/null || fail "a fit at the iteration limit not reported as such"
echo "$report" | grep -F "$work/broken	failed: Error on data file #  1 open." >/dev/null || fail "broken project not reported by its cause"
echo "$report" | grep -F "$work/empty	failed: no t.ans in this folder" >/dev/null || fail "empty folder not reported"

# Only projects that succeed: exit 0.
TALVOR_KERNEL=$kernel "$source_dir/scripts/run_projects.sh" -j 2 "$work/dimer" "$work/short" >/dev/null || fail "exit status $? without failures"
echo "runner report as expected"
