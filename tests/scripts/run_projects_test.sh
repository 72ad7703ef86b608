#!/usr/bin/env bash
# The many-projects runner: every folder gets one report line, in the order given, whichever
# finishes first; a complete analysis reports the chi-square its t.res holds, a broken project
# reports the kernel's own last message, and a folder path with a blank and a dot works.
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

report=$(TALVOR_KERNEL=$kernel "$source_dir/scripts/run_projects.sh" -j 2 "$work/slow one.v2" "$work/broken" "$work/empty" "$work/dimer")
echo "$report"

fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(echo "$report" | wc -l)" -eq 5 ] || fail "expected a header and four lines"
[ "$(echo "$report" | cut -f1 | tail -n 4 | tr '\n' '|')" = "$work/slow one.v2|$work/broken|$work/empty|$work/dimer|" ] || fail "lines out of list order"
for folder in "slow one.v2" dimer; do
  line=$(echo "$report" | grep -F "$work/$folder	")
  [ "$(echo "$line" | cut -f2)" = complete ] || fail "$folder not complete"
  expected=$(sed -n 's/^ *Final chisquare = *//p' "$work/$folder/t.res")
  [ "$(echo "$line" | cut -f3)" = "$expected" ] || fail "$folder chi-square differs from its t.res"
done
echo "$report" | grep -F "$work/broken	failed: Fatal error reading answer file..." >/dev/null || fail "broken project not reported"
echo "$report" | grep -F "$work/empty	no t.ans in this folder" >/dev/null || fail "empty folder not reported"
echo "runner report as expected"
