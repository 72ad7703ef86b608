#!/usr/bin/env bash
# Analyses many independent project folders with the console kernel, spread over the local cores
# or over several hosts with GNU parallel, and prints one report line per folder in list order.
#
#   scripts/run_projects.sh [-j JOBS] [-S HOSTS] FOLDER...
#   scripts/run_projects.sh [-j JOBS] [-S HOSTS] -f LISTFILE
#
# Each folder holds a project as the console kernel expects it: t.ans, its model file and data
# files, and global.tbl (a folder without one gets examples/settings/nosim.tbl). The kernel runs
# in the folder with no keyboard, so it analyses and never starts a confidence scan; it rewrites
# t.ans with the fitted values and writes t.res, t.tmp, t.dis and t.json there, and its console
# text goes to console.log in the same folder (its error lines also to errors.log).
#
# The report's outcome is how the fit ended, as t.json says ("converged", "iteration limit", ...),
# or "failed:" with the first error line of the project's own output. The script exits with 1
# when any project failed.
#
# -j JOBS   runs per host at once (default: one per core)
# -S HOSTS  GNU parallel's --sshlogin list, e.g. ":,4/node1,node2" (":" is this machine). Remote
#           hosts must see the folders, this script and the kernel at the same paths (a shared
#           file system), as is usual on a cluster.
#
# The kernel's own batch list stays the way to chain answer files whose values carry from one to
# the next; this runner is for projects that do not depend on each other.
set -euo pipefail

script=$(readlink -f "$0")
root=$(dirname "$(dirname "$script")")
kernel=${TALVOR_KERNEL:-$root/build/bin/talvor}
settings=$root/examples/settings/nosim.tbl

# One folder: run the kernel there and print "folder<TAB>outcome<TAB>chi-square<TAB>iterations";
# the status is 1 when the project failed.
run_one() {
  local folder=$1 outcome chisq="-" iterations="-" end
  if [ ! -d "$folder" ] || [ ! -f "$folder/t.ans" ]; then
    printf '%s\t%s\t%s\t%s\n' "$folder" "failed: no t.ans in this folder" "$chisq" "$iterations"
    return 1
  fi
  [ -f "$folder/global.tbl" ] || cp "$settings" "$folder/global.tbl"
  rm -f "$folder/t.res" "$folder/t.json"
  (cd "$folder" && "$kernel" </dev/null >console.log 2>errors.log) || true
  end=""
  [ -f "$folder/t.json" ] && end=$(sed -n 's/^  "end": "\(.*\)",$/\1/p' "$folder/t.json" | head -n 1)
  if [ -f "$folder/t.res" ] && [ -n "$end" ] && grep -q "ANALYSIS COMPLETE" "$folder/console.log"; then
    outcome=$end
    chisq=$(sed -n 's/^ *Final chisquare = *//p' "$folder/t.res" | head -n 1)
    iterations=$(sed -n 's/^ *Number of iterations = *//p' "$folder/t.res" | head -n 1)
    printf '%s\t%s\t%s\t%s\n' "$folder" "$outcome" "$chisq" "$iterations"
    return 0
  fi
  # The first error line names the cause; the last line is often only the generic end.
  local cause
  cause=$(grep -v '^ *$' "$folder/errors.log" 2>/dev/null | head -n 1 | sed 's/^ *//; s/ *$//')
  [ -n "$cause" ] || cause=$(grep -v '^ *$' "$folder/console.log" | grep -v 'Return from global KERNEL' | tail -n 1 | sed 's/^ *//')
  printf '%s\t%s\t%s\t%s\n' "$folder" "failed: $cause" "$chisq" "$iterations"
  return 1
}

if [ "${1:-}" = "--one" ]; then
  run_one "$2"
  exit $?
fi

jobs=""
hosts=""
list=""
while getopts "j:S:f:h" option; do
  case $option in
    j) jobs=$OPTARG ;;
    S) hosts=$OPTARG ;;
    f) list=$OPTARG ;;
    *) sed -n '2,22p' "$script" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

folders=()
if [ -n "$list" ]; then
  mapfile -t folders < <(tr -d '\r' <"$list" | grep -v '^[[:space:]]*$')
fi
folders+=("$@")
if [ ${#folders[@]} -eq 0 ]; then
  echo "No project folders given; see $0 -h." >&2
  exit 2
fi
if ! command -v parallel >/dev/null; then
  echo "GNU parallel is not installed (Debian package: parallel)." >&2
  exit 2
fi
if [ ! -x "$kernel" ]; then
  echo "The console kernel $kernel is missing; build with ./run.sh or ./test.sh first." >&2
  exit 2
fi

# Absolute paths, so that remote hosts and the kernel's own folder changes see the same folders.
absolute=()
for folder in "${folders[@]}"; do absolute+=("$(readlink -m "$folder")"); done

options=(--keep-order --will-cite)
[ -n "$jobs" ] && options+=(--jobs "$jobs")
[ -n "$hosts" ] && options+=(--sshlogin "$hosts" --env TALVOR_KERNEL)
printf 'folder\toutcome\tchisquare\titerations\n'
# GNU parallel exits with the number of failed jobs: 0 only when every project succeeded.
status=0
printf '%s\n' "${absolute[@]}" | TALVOR_KERNEL="$kernel" parallel "${options[@]}" "$script" --one {} || status=1
exit $status
