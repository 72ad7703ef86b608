#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang into build-fuzz/ and runs each for the
# given number of seconds, two at a time, starting from the seeds in tests/fuzz/corpus/<target>/.
#   ./fuzz.sh SECONDS [TARGET...]   e.g. ./fuzz.sh 60, or ./fuzz.sh 600 settings answer_file
# A crash, a sanitizer report, a leak, an input that runs longer than 10 s (a hang) or one
# that takes more memory than the limits is a finding: libFuzzer stops that target and keeps the
# input in build-fuzz/findings/<target>/. The exit status is 1 when there is any finding.
set -euo pipefail
cd "$(dirname "$0")"

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift

# The fuzz build's own tools: clang and its runtime (libFuzzer, the sanitizers). Everything else
# comes from scripts/setup.sh.
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Absolute paths: every target works inside its own scratch folder.
build="$PWD/build-fuzz"
echo "Building the fuzz targets into $build/ (log: $build/build.log)..."
mkdir -p "$build"
if ! { CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVOR_FUZZ=ON -DTALVOR_BUILD_TESTS=OFF &&
       cmake --build "$build" --target fuzz_targets -j2; } >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log"
  echo "Build failed; the whole log is in $build/build.log." >&2
  exit 1
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in "$build"/fuzz/*_fuzzer; do
    name=$(basename "$f")
    targets+=("${name%_fuzzer}")
  done
fi

run_target() {
  local target=$1
  local program="$build/fuzz/${target}_fuzzer"
  local work="$build/corpus/$target" findings="$build/findings/$target" scratch="$build/tmp/$target"
  mkdir -p "$work" "$findings" "$scratch"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
                 -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$PWD/tests/fuzz/$target.dict" ] && options+=(-dict="$PWD/tests/fuzz/$target.dict")
  local seeds=()
  [ -d "$PWD/tests/fuzz/corpus/$target" ] && seeds=("$PWD/tests/fuzz/corpus/$target")
  # Input from /dev/null: a reader that opens standard input by a name found in its input must
  # not wait for a terminal. The scratch folder is emptied afterwards, also after a crash.
  TMPDIR="$scratch" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    nice "$program" "${options[@]}" "$work" "${seeds[@]}" </dev/null >"$build/logs/$target.log" 2>&1 || true
  rm -rf "$scratch"
}
export -f run_target
export build seconds

mkdir -p "$build/logs"
for target in "${targets[@]}"; do rm -rf "$build/findings/$target"; done
echo "Running ${#targets[@]} targets for $seconds s each, two at a time..."
printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_target {}'

total=0
printf '%-20s %14s %10s %8s  %s\n' target executions exec/s corpus findings
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  corpus=$(find "$build/corpus/$target" -type f | wc -l)
  found=$(find "$build/findings/$target" -type f | wc -l)
  total=$((total + found))
  list=$(find "$build/findings/$target" -type f -printf '%f ' )
  printf '%-20s %14s %10s %8s  %s\n' "$target" "${runs:-?}" "${rate:-?}" "$corpus" "$found ${list}"
done
if [ "$total" -gt 0 ]; then
  echo "$total finding(s); inputs in $build/findings/, logs in $build/logs/." >&2
  exit 1
fi
echo "No findings."
