#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of the build's own, quiet and
# non-interactive: no Mono or Gecko prompts, no crash dialog, no debug
# output, HOME inside the build folder too. One prefix per X display (the
# real-window tests run each on a display of their own); the headless runs
# share one. The wineserver runs apart from the program's pipes, its output
# in a log file, and `windows/wine-run.sh --stop` ends them all.
#   KOR_WINE_DIR=build-win/wine windows/wine-run.sh PROGRAM.exe ARGS...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${KOR_WINE_DIR:-$here/../build-win/wine}
mkdir -p "$base"
base=$(cd "$base" && pwd)

export HOME=$base/home
export LC_ALL=C.UTF-8
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"

stop_all() {
  for p in "$base"/prefix-*; do
    [ -d "$p" ] && WINEPREFIX=$p wineserver -k >/dev/null 2>&1
  done
  return 0
}
if [ "${1:-}" = "--stop" ]; then stop_all; exit 0; fi

display=${DISPLAY:-none}
export WINEPREFIX=$base/prefix-${display//[^A-Za-z0-9]/_}

# A new prefix once, under a lock: booted, crash dialogs off.
if [ ! -f "$WINEPREFIX/.ready" ]; then
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    rm -rf "$WINEPREFIX"
    if [ -f "$base/template/.ready" ]; then
      # A prefix for another display starts as a copy of the first: its
      # files linked, its registry (which Wine rewrites) copied.
      cp -al "$base/template" "$WINEPREFIX"
      for f in "$WINEPREFIX"/*.reg; do cp --remove-destination "$base/template/${f##*/}" "$f"; done
    else
      echo "Making the Wine prefix $WINEPREFIX" >&2
      wineboot -i >>"$base/wineboot.log" 2>&1 </dev/null 9>&-
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$base/wineboot.log" 2>&1 </dev/null 9>&-
      wineserver -k >/dev/null 2>&1
      wineserver -w
      rm -rf "$base/template"
      cp -al "$WINEPREFIX" "$base/template.part"
      for f in "$WINEPREFIX"/*.reg; do cp --remove-destination "$f" "$base/template.part/${f##*/}"; done
      mv "$base/template.part" "$base/template"
      touch "$base/template/.ready"
    fi
    touch "$WINEPREFIX/.ready"
  fi
  exec 9>&-
fi
# The wineserver outlives the program: started here (it goes to the
# background by itself once it is ready, or finds one running: exit code
# 2), apart from the program's pipes. A new one starts Wine's own services
# with the first program it runs, and they keep that program's output open:
# that first program is a command of ours with its output in the log, and
# callers meanwhile wait for it.
exec 9>"$WINEPREFIX.lock"
flock 9
# (The lock's descriptor stays ours: what goes on running must not hold it.)
if wineserver -p >>"$base/wineserver.log" 2>&1 </dev/null 9>&-; then
  wine cmd /c exit >>"$base/wineserver.log" 2>&1 </dev/null 9>&-
fi
exec 9>&-
exec wine "$@"
