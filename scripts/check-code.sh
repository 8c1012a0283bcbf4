#!/usr/bin/env bash
# The checks of the code itself that the test command runs before the tests:
# the layers of src/ (tools/check_layers.py), the format of every C++ file
# (.clang-format), the length of every file of src/ (at most 600 lines)
# and clang-tidy on src/ and tests/ (.clang-tidy, functions of at most 80
# lines among its checks; tests/.clang-tidy for the tests), whose warnings
# are errors, and the subjects of the commits not yet shared
# (scripts/check-commit-subjects.sh); it also builds the listing benchmark.
# Needs the compile commands of a configured build directory.
#
#   scripts/check-code.sh <build dir>
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:?usage: scripts/check-code.sh <build dir>}
jobs=$(nproc 2>/dev/null || echo 2)
status=0

echo "-- layers"
python3 tools/check_layers.py src || status=1

echo "-- format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror || status=1

echo "-- file length"
# A file of src/ longer than this is split by what it holds.
max_lines=600
git ls-files -z 'src/*.cpp' 'src/*.h' | xargs -0 wc -l | awk -v max="$max_lines" \
  '$2 != "total" && $1 > max { print $2 ": " $1 " lines, more than " max; bad = 1 } END { exit bad }' \
  || status=1

echo "-- commit subjects"
bash scripts/check-commit-subjects.sh || status=1

echo "-- benchmark builds"
# The listing benchmark is built on demand only; building it here keeps it in
# step with the code it measures.
cmake --build "$build" --target bench_listing >"$build/bench-build.log" 2>&1 \
  || { grep -E 'error' "$build/bench-build.log" || cat "$build/bench-build.log"; status=1; }

echo "-- clang-tidy"
# clang-tidy reads GCC's flags as clang: its -Wconversion would take in sign
# conversions too, which a clang build turns off so that both compilers warn
# about the same things (cmake/PostvaneCompileOptions.cmake); with -Werror
# they would fail the check.
if ! run-clang-tidy -p "$build" -j "$jobs" -quiet -extra-arg=-Wno-sign-conversion \
  "$PWD/src/" "$PWD/tests/" >"$build/clang-tidy.log" 2>&1; then
  grep -E '(warning|error):' "$build/clang-tidy.log" | sort -u || cat "$build/clang-tidy.log"
  status=1
fi
exit $status
