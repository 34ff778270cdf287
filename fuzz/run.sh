#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, from its seeds
# and the corpus earlier runs left, and prints one line a target: its
# executions, and whether it found anything. A finding is kept in
# DIR/findings/NAME/ and makes the whole run fail.
#   fuzz/run.sh DIR SECONDS [NAME...]
set -uo pipefail
dir=$(cd "$1" && pwd)
seconds=$2
shift 2
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for seeds in "$dir"/seeds/*/; do names+=("$(basename "$seeds")"); done
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
total=0
for name in "${names[@]}"; do
  corpus=$dir/corpus/$name
  findings=$dir/findings/$name
  mkdir -p "$corpus" "$findings"
  log=$dir/logs/$name.log
  mkdir -p "$dir/logs"
  "$dir/$name" "$corpus" "$dir/seeds/$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1
  code=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  runs=${runs:-0}
  total=$((total + runs))
  if [ $code -eq 0 ]; then
    printf 'fuzz %-12s %10s executions in %ss, nothing found\n' "$name" "$runs" "$seconds"
  else
    failed=1
    printf 'fuzz %-12s %10s executions, FOUND (exit %d): see %s and %s\n' "$name" "$runs" $code "$log" "$findings"
    grep -m3 -E 'ERROR|runtime error|fuzz check failed|Timeout|out-of-memory' "$log" | sed 's/^/    /'
  fi
done
echo "fuzz: $total executions over ${#names[@]} targets"
exit $failed
