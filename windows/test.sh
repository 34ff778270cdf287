#!/usr/bin/env bash
# The Windows program's tests under Wine (`make test-windows`):
#   1. the in-process tests, kortests.exe, under Wine (windows/wine-run.sh),
#      in JOBS parts side by side;
#   2. the end-to-end tests of the native runner (e2etests) against
#      korvaden.exe, likewise in parts.
# The parts are balanced by what each test cost when last measured
# (windows/test-costs.txt, a line "MILLISECONDS NAME" per test; one that is
# not there counts as a short test): the costliest first, each into the
# part that has the least so far. Each run writes what its tests cost to
# WIN_BUILD/test-costs.txt, to refresh that file with, and tells each
# part's time beside what it was reckoned at.
# The tests' game directories go in a folder in memory where the machine
# has /dev/shm (KOR_TEST_SCRATCH): under Wine a file on the disk costs
# several times as much. The Wine prefix is the build's own
# (WIN_BUILD/wine); its wineserver is ended at the end, whatever the
# outcome.
#   windows/test.sh WIN_BUILD NATIVE_BUILD JOBS
set -uo pipefail
win=$(realpath "$1")
native=$(realpath "$2")
jobs=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)
costs=$here/test-costs.txt
unknown_cost=500
export KOR_WINE_DIR=$win/wine
scratch=""
cleanup() {
  "$here/wine-run.sh" --stop
  if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/korvaden-tests-XXXXXX) && export KOR_TEST_SCRATCH=$scratch
fi
logs=$win/test-logs
rm -rf "$logs" "$win/e2e-logs"
mkdir -p "$logs"

# The full names of a test program's tests, from its --gtest_list_tests.
names_of() {
  tr -d '\r' | awk '/^[^ ]/ { suite = $1 } /^  [^ ]/ { print suite $1 }'
}

# "PART NAME" for each name on standard input, in $1 parts.
balance() {
  [ -f "$costs" ] || : >"$costs"
  awk -v unknown="$unknown_cost" 'NR == FNR { cost[$2] = $1; next }
       { print (($1 in cost) ? cost[$1] : unknown), $1 }' "$costs" - |
    sort -k1,1nr -k2,2 |
    awk -v parts="$1" '{ best = 0
                         for (i = 1; i < parts; i++) if (load[i] < load[best]) best = i
                         load[best] += $1; print best, $2 }'
}

# run_parts LABEL COMMAND...: runs the tests listed in $logs/LABEL.parts,
# part by part side by side, each with its names in GTEST_FILTER; the
# output of part i in $logs/LABEL-i.txt. Fails when any part fails, and
# when no test was listed (the program could not list them).
run_parts() {
  local label=$1 pids=() i status=0
  shift
  if [ ! -s "$logs/$label.parts" ]; then
    echo "  no tests listed: the program did not start?"
    return 1
  fi
  for ((i = 0; i < jobs; i++)); do
    local filter
    filter=$(awk -v i="$i" '$1 == i { print $2 }' "$logs/$label.parts" | paste -sd: -)
    [ -n "$filter" ] || continue
    (
      begin=$(date +%s%N)
      GTEST_FILTER=$filter "$@" >"$logs/$label-$i.txt" 2>&1
      code=$?
      echo "$(( ($(date +%s%N) - begin) / 1000000 ))" >"$logs/$label-$i.ms"
      exit $code
    ) &
    pids+=("$i:$!")
  done
  for p in "${pids[@]}"; do
    if ! wait "${p#*:}"; then status=1; fi
  done
  # Each part's time, and what the costs reckoned it at.
  for ((i = 0; i < jobs; i++)); do
    [ -f "$logs/$label-$i.ms" ] || continue
    awk -v i="$i" -v unknown="$unknown_cost" 'NR == FNR { cost[$2] = $1; next }
         $1 == i { n++; s += ($2 in cost) ? cost[$2] : unknown }
         END { printf "  part %d: %d tests, reckoned %.0f s, ", i, n, s / 1000 }' "$costs" "$logs/$label.parts"
    awk '{ printf "took %.0f s\n", $1 / 1000 }' "$logs/$label-$i.ms"
  done
  return $status
}

# What a failed part said about its failures: each failed test's lines
# from its start, and what a test that never ended had said.
failures_in() {
  awk '/^\[ RUN      \]/ { text = $0 "\n"; open = 1; next }
       /^\[       OK \]|^\[  SKIPPED \]/ { open = 0; text = ""; next }
       /^\[  FAILED  \] .* \([0-9]+ ms\)$/ { printf "%s%s\n", text, $0; open = 0; text = ""; next }
       open { text = text $0 "\n" }
       END { if (open) printf "%s(the test did not end)\n", text }' "$1"
}

count() { cat "$@" | tr -d '\r' | sed -n "s/$pattern/\\1/p" | awk '{s+=$1} END {print s+0}'; }
summary() {
  local label=$1 passed skipped nfailed
  shift
  local files=("$@")
  pattern='^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*'; passed=$(count "${files[@]}")
  pattern='^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:.*'; skipped=$(count "${files[@]}")
  pattern='^ *\([0-9]*\) FAILED TESTS\{0,1\}$'; nfailed=$(count "${files[@]}")
  # What is skipped, and why.
  grep -h -B1 'not on Windows:' "${files[@]}" | grep -v '^--$' | tr -d '\r' | paste - - |
    sed 's/^.*Skipped\t/  skipped: /' | sort | uniq -c
  echo "$label: $passed passed, $nfailed failed, $skipped skipped"
}

start=$(date +%s)
failed=0

echo "== kortests.exe under Wine, in $jobs parts"
(cd "$win" && "$here/wine-run.sh" ./kortests.exe --gtest_list_tests) | names_of | balance "$jobs" >"$logs/kortests.parts"
if ! run_parts kortests env -C "$win" "$here/wine-run.sh" ./kortests.exe; then
  failed=1
  for f in "$logs"/kortests-*.txt; do failures_in "$f"; done
fi
summary kortests.exe "$logs"/kortests-*.txt

echo "== end-to-end tests against korvaden.exe, in $jobs parts"
"$native/e2etests" --gtest_list_tests | names_of | balance "$jobs" >"$logs/e2e.parts"
e2e_failed=0
if ! run_parts e2e env -C "$native" KOR_TEST_PROGRAM="$win/korvaden.exe" ./e2etests; then
  e2e_failed=1
  for f in "$logs"/e2e-*.txt; do failures_in "$f"; done
fi
# As in make test, a failed live test (the real window races a live X
# server) runs once more before it counts; the first failure stays above.
if [ "$e2e_failed" = 1 ]; then
  failures=$(cat "$logs"/e2e-*.txt | sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\) (.*/\1/p' | sort -u)
  not_live=$(grep -v -E '^(RealWindow|CloseButton)\.' <<<"$failures")
  if [ -n "$not_live" ] || [ -z "$failures" ]; then
    failed=1
  else
    echo "== RETRY: live tests failed once; running them again:"
    sed 's/^/  /' <<<"$failures"
    if (cd "$native" && KOR_TEST_PROGRAM="$win/korvaden.exe" ./e2etests --gtest_filter="$(paste -sd: <<<"$failures")" \
          >"$logs/again.txt" 2>&1); then
      echo "== RETRY PASSED"
    else
      failed=1
      cat "$logs/again.txt"
    fi
  fi
fi
summary end-to-end "$logs"/e2e-*.txt
if [ -f "$logs/again.txt" ] && ! grep -q 'FAILED TEST' "$logs/again.txt"; then
  echo "  (the live tests that failed passed on their second run)"
fi

# What each test cost this time, for windows/test-costs.txt.
cat "$logs"/kortests-*.txt "$logs"/e2e-*.txt | tr -d '\r' |
  sed -n 's/^\[ *\(OK\|FAILED\|SKIPPED\) *\] \([^ ]*\) (\([0-9]*\) ms)$/\3 \2/p' | sort -k2,2 >"$win/test-costs.txt"
echo "test-windows took $(( $(date +%s) - start )) s"
exit $failed
