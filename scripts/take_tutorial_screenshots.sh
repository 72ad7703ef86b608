#!/bin/sh
# Takes the tutorial's screenshots from the current program and puts them into
# docs/manual/images, where the manual build picks them up. Run it again whenever the windows
# change, look at the pictures, and commit them.
#
#   scripts/take_tutorial_screenshots.sh [build folder]     (default: build)
#
# The program follows the tutorial step by step with the real kernel library and fails, naming
# the step, when the program no longer shows what the tutorial says.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j2 --target desktop_tutorial_screenshots
ctest --test-dir "$build" -R '^desktop_tutorial_screenshots$' --output-on-failure

shots=$build/tests/desktop/tutorial
images=$root/docs/manual/images
mkdir -p "$images"
for picture in "$shots"/tutorial-0[1-8]-*.png; do
  cp "$picture" "$images/"
  echo "copied $(basename "$picture")"
done
