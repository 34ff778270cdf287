#!/usr/bin/env bash
# The suite in build directory $1, $2 tests at once (make test). A test
# that fails counts at once, unless it is labelled live: those work a live X
# server or a pseudo-terminal and get one more run. They wait for states, not
# times, so a retry should not happen: it is told on its own line, to be
# looked into.
set -uo pipefail
build=${1:?build directory} jobs=${2:-2}
cd "$build" || exit 1
ctest --output-on-failure -j "$jobs" && exit 0

failed=Testing/Temporary/LastTestsFailed.log
if [ ! -s "$failed" ]; then
  echo "== The suite failed before any test did (see above)."
  exit 1
fi
# LastTestsFailed.log has a line NUMBER:NAME per failed test.
live=$(ctest -N -L '^live$' | sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p')
not_live=$(while IFS=: read -r number name; do
  grep -qx "$number" <<<"$live" || echo "  $name"
done <"$failed")
if [ -n "$not_live" ]; then
  echo "== Failed, and not retried (only the live tests are):"
  echo "$not_live"
  exit 1
fi
names=$(cut -d: -f2- "$failed" | sed 's/^/  /')
echo "== RETRY: live tests failed once; running them again:"
echo "$names"
if ctest --output-on-failure -j "$jobs" --rerun-failed; then
  echo "== RETRY PASSED: these live tests failed on the first run and passed on the second:"
  echo "$names"
  exit 0
fi
echo "== Live tests failed twice (see above)."
exit 1
