#!/usr/bin/env bash
# Installs what the build needs (only what is missing) and builds everything into build/, or,
# with --sanitize, a build checked by the address and undefined-behaviour sanitizers into
# build-sanitize/, or, with --programs, only the programs and the manual into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev qt6-svg-dev libqcustomplot-dev libgl1-mesa-dev poppler-utils python3-markdown parallel
          pybind11-dev python3-dev python3-numpy python3-pandas python3-matplotlib python3-pytest python3-tqdm
          jupyter-nbconvert python3-ipykernel)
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

build=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
case "${1:-}" in
  --sanitize)
    build=build-sanitize
    options+=(-DTALVOR_SANITIZE=ON)
    ;;
  --programs)
    # What a user runs: no test programs, no benchmarks.
    targets=(--target talvor talvorg talvorgui manual)
    ;;
esac

if [ -x "$build/bin/talvor" ]; then
  echo "Building into $build/ (log: $build/build.log): only what changed, usually seconds..."
elif [ ${#targets[@]} -gt 0 ]; then
  echo "Building into $build/ (log: $build/build.log): the first build takes about 5 to 10 minutes on two cores..."
else
  echo "Building into $build/ (log: $build/build.log): the first build takes about 15 to 30 minutes on two cores..."
fi
mkdir -p "$build"
if ! { cmake -S . -B "$build" "${options[@]}" && cmake --build "$build" -j2 "${targets[@]}"; } >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log"
  echo "Build failed; the whole log is in $build/build.log." >&2
  exit 1
fi
echo "Built: $build/bin/talvor, $build/bin/libtalvorg.so, $build/bin/talvorgui, $build/bin/manual/index.html"
