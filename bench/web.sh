#!/bin/sh
# The browser build's figures beside the native program's:
#   - the site's size, each file and all, as served and compressed (gzip -9),
#     beside the native program and its data files compressed the same way;
#   - the time from navigation to the first picture (the canvas no longer
#     black), cold and warm, median of LOADS loads, beside the native
#     program's start-up to a visible window;
#   - the page at rest at the main menu for SECONDS: its main thread's busy
#     share, and the CPU of Chromium's renderer and GPU processes, beside the
#     native window's CPU at the main menu (bench/window_cpu.sh, when Xvfb
#     and xdotool are there).
#
#   make web && bench/web.sh [BUILD_WEB [NATIVE_BUILD [SECONDS [LOADS]]]]
#
# Defaults: build-web, build, 10 seconds, 5 loads. KOR_NATIVE_RUNS (default
# 1) is how many times window_cpu.sh measures each of its screens; it takes
# about three minutes a run. KOR_NATIVE_RUNS=0 leaves the native figures out.
# Not part of `make bench`, which does not build the browser's program.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
web_tools="$root/tools"
. "$web_tools/web_site.sh"
build_web=$(cd "${1:-$root/build-web}" && pwd)
native=$(cd "${2:-$root/build}" && pwd)
seconds=${3:-10}
loads=${4:-5}
native_runs=${KOR_NATIVE_RUNS:-1}
chromium=${KOR_CHROMIUM:-/usr/bin/chromium}
site="$build_web/site"
[ -f "$site/korvaden.wasm" ] || { echo "web.sh: $site is not built (make web)" >&2; exit 1; }
web_tools_ready "$root" "$chromium" || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/korvaden-bench-web.XXXXXX")
trap 'web_site_stop; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

gz() { gzip -9 -n -c "$1" | wc -c; }
kb() { awk -v b="$1" 'BEGIN { printf "%.1f KB", b / 1024 }'; }

echo "== the site ($site)"
printf '%-34s %12s %12s\n' "file" "bytes" "gzip -9"
(cd "$site" && find . -type f | sed 's#^\./##') > "$work/files.txt"
while read -r file; do
    echo "$(wc -c < "$site/$file") $(gz "$site/$file") $file"
done < "$work/files.txt" | sort -rn > "$work/sizes.txt"
while read -r bytes packed file; do
    printf '%-34s %12s %12s\n' "$file" "$bytes" "$packed"
done < "$work/sizes.txt"
total=$(awk '{ n += $1 } END { print n }' "$work/sizes.txt")
total_gz=$(awk '{ n += $2 } END { print n }' "$work/sizes.txt")
printf '%-34s %12s %12s\n' "all" "$total" "$total_gz"

# The native program as released: stripped, with its data files.
strip -o "$work/korvaden" "$native/korvaden" 2> /dev/null || cp "$native/korvaden" "$work/korvaden"
native_total=$(gz "$work/korvaden")
for file in KORVADEN.PAK ENGLISH.MSG ESPAÑOL.MSG DEUTSCHE.MSG; do
    native_total=$((native_total + $(gz "$native/data/$file")))
done

echo "== the page in Chromium"
web_site_start "$site" "$work" "$root/tests/web/scripts" || exit 1
node "$root/bench/web_bench.mjs" "$web_url" "$seconds" "$loads" | tee "$work/page.txt"
web_site_stop
figure() { sed -n "s/^$1 //p" "$work/page.txt"; }

native_idle="not measured"; native_start="not measured"
if [ "$native_runs" -gt 0 ] && command -v Xvfb > /dev/null && command -v xdotool > /dev/null; then
    echo "== the native window (bench/window_cpu.sh, $native_runs run(s) a figure)"
    "$root/bench/window_cpu.sh" "$native/korvaden" "$native/demo" "$seconds" "$native_runs" | tee "$work/native.txt"
    native_idle=$(sed -n 's/^main menu, idle *\([0-9.]*\) %.*/\1 % of a core (the process)/p' "$work/native.txt")
    native_start=$(sed -n 's/^start-up to a visible window *\([0-9]*\) ms.*/\1 ms/p' "$work/native.txt")
elif [ "$native_runs" -gt 0 ]; then
    native_idle="no Xvfb or xdotool here"; native_start=$native_idle
fi

echo "== browser and native"
printf '%-44s %-36s %s\n' "" "browser (Chromium $("$chromium" --version 2> /dev/null | awk '{ print $2 }'))" "native (Linux, X11)"
printf '%-44s %-36s %s\n' "size, compressed (gzip -9)" "$(kb "$total_gz") ($(kb "$total") as served)" \
    "$(kb "$native_total") (program stripped and data)"
printf '%-44s %-36s %s\n' "navigation to first picture, cold (median)" "$(figure first_picture_cold_ms) ms ($(figure first_picture_cold_range))" \
    "start-up to a visible window: $native_start"
printf '%-44s %-36s\n' "navigation to first picture, warm (median)" "$(figure first_picture_warm_ms) ms ($(figure first_picture_warm_range))"
running=$(figure idle_running)
printf '%-44s %-36s %s\n' "idle at the main menu, ${seconds} s: main thread" "$(figure idle_main_thread_percent) % of a core" "$native_idle"
printf '%-44s %-36s\n' "  renderer process (/proc)" "$(figure idle_renderer_percent) % of a core"
printf '%-44s %-36s\n' "  GPU process (/proc)" "$(figure idle_gpu_percent) % of a core"
[ "$running" = yes ] || echo "(the page's run had ended before the idle measure: its figures are of an ended run)"
