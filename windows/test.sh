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
# What is skipped there, and why.
grep -h 'not on Windows:' "$win/Testing/Temporary/LastTest.log" 2>/dev/null | sort | uniq -c | sed 's/^/  skipped:/'

echo "== end-to-end tests against korvaden.exe"
logs=$win/e2e-logs
rm -rf "$logs"
mkdir -p "$logs"
shards=$jobs
pids=()
for ((i = 0; i < shards; i++)); do
  (cd "$native" && KOR_TEST_PROGRAM="$win/korvaden.exe" GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
     ./e2etests > "$logs/part-$i.txt" 2>&1) &
  pids+=($!)
done
e2e_failed=0
for ((i = 0; i < shards; i++)); do
  if ! wait "${pids[$i]}"; then e2e_failed=1; cat "$logs/part-$i.txt"; fi
done
# As in make test, a failed live test (the real window races a live X
# server) runs once more before it counts; the first failure stays above.
if [ "$e2e_failed" = 1 ]; then
  failures=$(cat "$logs"/part-*.txt | sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\) (.*/\1/p' | sort -u)
  not_live=$(grep -v -E '^(RealWindow|CloseButton)\.' <<<"$failures")
  if [ -n "$not_live" ] || [ -z "$failures" ]; then
    failed=1
  else
    echo "== RETRY: live tests failed once; running them again:"
    sed 's/^/  /' <<<"$failures"
    if (cd "$native" && KOR_TEST_PROGRAM="$win/korvaden.exe" ./e2etests --gtest_filter="$(paste -sd: <<<"$failures")" \
          > "$logs/again.txt" 2>&1); then
      echo "== RETRY PASSED"
    else
      failed=1
      cat "$logs/again.txt"
    fi
  fi
fi
count() { cat "$logs"/part-*.txt | sed -n "s/$1/\\1/p" | awk '{s+=$1} END {print s+0}'; }
passed=$(count '^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*')
skipped=$(count '^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:.*')
nfailed=$(count '^ *\([0-9]*\) FAILED TESTS\{0,1\}$')
[ -f "$logs/again.txt" ] && ! grep -q 'FAILED TEST' "$logs/again.txt" && nfailed=0
grep -h -B1 'not on Windows:' "$logs"/part-*.txt | grep -v '^--$' | paste - - | sed 's/^.*Skipped\t/  skipped: /' | sort | uniq -c
echo "end-to-end: $passed passed, $nfailed failed, $skipped skipped"
echo "test-windows took $(( $(date +%s) - start )) s"
exit $failed
