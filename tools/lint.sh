#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy) over every source in the compile
# database of build directory $1, $2 files at once (make lint). Any finding
# fails the run.
set -uo pipefail
build=${1:?build directory} jobs=${2:-2}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy) || {
  echo "clang-tidy is not installed (make deps installs it)"
  exit 1
}
database=$build/compile_commands.json
[ -f "$database" ] || { echo "no $database: configure the build first"; exit 1; }
files=$(grep -o '"file": "[^"]*"' "$database" | cut -d'"' -f4 | sort -u)
count=$(wc -l <<<"$files")
start=$(date +%s)
# The build's own -Werror (KOR_WERROR) is left to the compiler: here the
# compiler's warnings are findings like the checks', failing through the
# configuration's WarningsAsErrors.
xargs -P "$jobs" -n 1 "$tidy" -p "$build" --quiet --extra-arg=-Wno-error <<<"$files" 2>&1 |
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Error while processing'
status=${PIPESTATUS[0]}
seconds=$(($(date +%s) - start))
if [ "$status" -ne 0 ]; then
  echo "== lint: findings in the $count files (see above), ${seconds}s"
  exit 1
fi
echo "== lint: $count files clean, ${seconds}s with $jobs at once"
