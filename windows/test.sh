#!/usr/bin/env bash
# The Windows program's tests under Wine (`make test-windows`):
#   1. the in-process tests, kortests.exe, through CTest and the
#      cross-compiling emulator (windows/wine-run.sh), in parts side by side;
#   2. the end-to-end tests of the native runner (e2etests) against
#      korvaden.exe, likewise in parts.
# The Wine prefix is the build's own (WIN_BUILD/wine); its wineserver is
# ended at the end, whatever the outcome.
#   windows/test.sh WIN_BUILD NATIVE_BUILD JOBS
set -uo pipefail
win=$(realpath "$1")
native=$(realpath "$2")
jobs=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)
export KOR_WINE_DIR=$win/wine
trap '"$here/wine-run.sh" --stop' EXIT

start=$(date +%s)
failed=0
echo "== kortests.exe under Wine"
if ! ctest --test-dir "$win" --output-on-failure -j "$jobs"; then failed=1; fi

echo "== end-to-end tests against korvaden.exe"
logs=$win/e2e-logs
rm -rf "$logs"
mkdir -p "$logs"
shards=$jobs
pids=()
for ((i = 0; i < shards; i++)); do
  (cd "$native" && KOR_TEST_PROGRAM="$win/korvaden.exe" GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
     ./e2etests --gtest_brief=1 > "$logs/part-$i.txt" 2>&1) &
  pids+=($!)
done
for ((i = 0; i < shards; i++)); do
  if ! wait "${pids[$i]}"; then failed=1; cat "$logs/part-$i.txt"; fi
done
passed=$(cat "$logs"/part-*.txt | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' | awk '{s+=$1} END {print s+0}')
skipped=$(cat "$logs"/part-*.txt | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below:.*/\1/p' | awk '{s+=$1} END {print s+0}')
nfailed=$(cat "$logs"/part-*.txt | sed -n 's/^ *\([0-9]*\) FAILED TESTS\?$/\1/p' | awk '{s+=$1} END {print s+0}')
cat "$logs"/part-*.txt | grep -h '^\[  SKIPPED \] .*\.' | grep -v 'listed below' | sort -u | sed 's/^/  /'
echo "end-to-end: $passed passed, $nfailed failed, $skipped skipped"
echo "test-windows took $(( $(date +%s) - start )) s"
exit $failed
