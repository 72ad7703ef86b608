#!/usr/bin/env bash
# Installs what is missing, builds, and runs a complete analysis of a bundled example in a
# scratch folder (the kernel overwrites its answer file with the fitted values).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --programs

example=${1:-dimer-titration}
work=$(mktemp -d "${TMPDIR:-/tmp}/talvor-${example}-XXXXXX")
cp -r "examples/${example}/." "$work/"
cp examples/settings/nosim.tbl "$work/global.tbl"
echo "Analysing examples/${example} in ${work}"
root=$(pwd)
(cd "$work" && "$root/build/bin/talvor" < /dev/null > console.log)
tail -n 1 "$work/console.log"
echo
echo "Fitted results (${work}/t.res):"
cat "$work/t.res"
echo
echo "The true values behind these data are in examples/${example}/README.md."
