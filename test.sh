#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh             the normal build in build/
#   ./test.sh --sanitize  the kernel, library, script and widget-free desktop tests in a build
#                         checked by AddressSanitizer and UndefinedBehaviorSanitizer
#                         (build-sanitize/)
set -euo pipefail
cd "$(dirname "$0")"
export QT_QPA_PLATFORM=offscreen
if [ "${1:-}" = "--sanitize" ]; then
  scripts/setup.sh --sanitize
  # The Qt widget programs (named desktop_*) are left out: the toolkit's own allocations are
  # not ours to check.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j2 -E '^desktop_'
else
  scripts/setup.sh
  ctest --test-dir build --output-on-failure -j2
fi
