#!/usr/bin/env bash
# What the program costs in a real window under Xvfb, screen by screen: its
# CPU as a share of one core (its time on the processor, from /proc) and
# its wake-ups a second (the context switches of all its threads, from
# /proc/PID/task/*/status), at rest at the main menu, the game selection,
# the settings screen of a first run, the quit question, the about box, the
# soldier, funds, base and stores editors, with an item of the stores
# animating under the pointer, and with the pointer moving (about 70 moves a
# second, in a circle); then a console wait (/UNINSTALL's question), and the
# time from a pointer move and from a press to the changed picture in the
# window (bench/present_probe.c, where the X11 headers are). Each figure is
# measured RUNS times (default 3): median, then min and max.
#
#   bench/window_cpu.sh PROGRAM DEMO_DIR [SECONDS] [RUNS]
#
# Needs Xvfb and xdotool; says so and ends with 0 when they are missing. Last,
# with xwd and netpbm, it checks the window against the headless screenshot.
set -u
program=$(realpath "$1"); demo=$2; seconds=${3:-10}; runs=${4:-3}
for tool in Xvfb xdotool; do
    if ! command -v $tool >/dev/null; then echo "window_cpu: no $tool here, nothing measured"; exit 0; fi
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cp -r "$demo/." "$work/"
write_config() {
    printf 'FICHERO_MENSAJES = "ENGLISH.MSG"\r\nMAX_SOLDIER_VALUE = 200\r\nMAX_SOLDIER_CHANGING_VALUE = 170\r\nRANDOM_RANGE = 20\r\n' >"$work/KORVADEN.CFG"
}
write_config
display=:$((90 + RANDOM % 100))

# The pointer's path: a circle of radius 120 around screen point (cx, cy),
# one move every 14 ms, as xdotool commands for the whole run.
circle() {
    awk -v cx="$1" -v cy="$2" -v ox="$3" -v oy="$4" -v s="$5" -v n="$6" 'BEGIN {
        for (i = 0; i < n; i++) {
            a = i * 0.09
            printf "mousemove %d %d sleep 0.014 ", ox + (cx + 120 * cos(a)) * s, oy + (cy + 100 * sin(a)) * s
        }
    }'
}

# The wake-ups of all the program's threads so far: their context switches,
# voluntary and not, from /proc.
wakeups() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# measure NAME CPU_TARGET WAKE_TARGET ARGS CLICKS PARK MOVE(0/1) [NO_CFG]
# CLICKS: screen points "x,y" clicked one after another (0.6 s apart) to
# reach the screen; PARK: "x,y" where the pointer then rests; MOVE 1: the
# pointer circles over the screen instead of resting. NO_CFG 1: started
# without KORVADEN.CFG (a first run, the settings screen).
measure() {
    local name=$1 target=$2 wake_target=$3 args=$4 clicks=$5 park=$6 move=$7 no_cfg=${8:-0} shares=() wakes=()
    for run in $(seq "$runs"); do
        Xvfb $display -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
        local xvfb=$!
        sleep 1
        [ "$no_cfg" = 1 ] && rm -f "$work/KORVADEN.CFG"
        (cd "$work" && DISPLAY=$display exec "$program" $args >/dev/null 2>&1) &
        local pid=$!
        local geometry
        geometry=$(DISPLAY=$display xdotool search --sync --name KORVADEN getwindowgeometry --shell 2>/dev/null)
        eval "$geometry"
        local scale=$((WIDTH / 640)) ox=$X oy=$Y
        sleep 0.5
        for point in $clicks; do
            DISPLAY=$display xdotool mousemove $((ox + ${point%,*} * scale)) $((oy + ${point#*,} * scale)) sleep 0.1 click 1
            sleep 0.5
        done
        DISPLAY=$display xdotool mousemove $((ox + ${park%,*} * scale)) $((oy + ${park#*,} * scale))
        sleep 1
        local t0 s0 w0 t1 s1 w1
        t0=$(cut -d' ' -f1 /proc/$pid/schedstat); w0=$(wakeups $pid); s0=$(date +%s%N)
        if [ "$move" = 1 ]; then
            DISPLAY=$display xdotool $(circle 320 240 $ox $oy $scale $((seconds * 70)))
        else
            sleep "$seconds"
        fi
        t1=$(cut -d' ' -f1 /proc/$pid/schedstat); w1=$(wakeups $pid); s1=$(date +%s%N)
        shares+=("$(awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" 'BEGIN { printf "%.3f", 100 * (b - a) / (e - s) }')")
        wakes+=("$(awk -v a="$w0" -v b="$w1" -v s="$s0" -v e="$s1" 'BEGIN { printf "%.1f", (b - a) * 1e9 / (e - s) }')")
        kill $pid 2>/dev/null; wait $pid 2>/dev/null
        kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
        [ "$no_cfg" = 1 ] && write_config
    done
    local share wake
    share=$(printf '%s\n' "${shares[@]}" | sort -n | awk '{ v[NR] = $1 } END {
        printf "%6.3f %% of a core (min %.3f, max %.3f; at most %s %%)", v[int((NR + 1) / 2)], v[1], v[NR], t }' t="$target")
    wake=$(printf '%s\n' "${wakes[@]}" | sort -n | awk '{ v[NR] = $1 } END {
        printf "%6.1f wake-ups/s (min %.1f, max %.1f; at most %s)", v[int((NR + 1) / 2)], v[1], v[NR], t }' t="$wake_target")
    printf '%-34s %s  %s\n' "$name" "$share" "$wake"
}

# Main-menu buttons and the points of the other screens, in screen pixels.
game=174,183; funds=319,183; quit=464,183; soldiers=174,311; bases=319,311; stores=464,311
about=639,479; rest=600,440; item=200,172
measure "main menu, idle" 0.1 2 "/LOAD 1" "" $rest 0
measure "main menu, pointer moving" 5 - "/LOAD 1" "" $rest 1
measure "game selection, idle" 0.1 2 "" "" $rest 0
measure "settings screen, idle" 0.1 2 "" "" $rest 0 1
measure "quit question, idle" 0.1 2 "/LOAD 1" "$quit" $rest 0
measure "about box, idle" 0.1 2 "/LOAD 1" "$about" $rest 0
measure "soldier editor, idle" 0.1 2 "/LOAD 1" "$soldiers" $rest 0
measure "funds editor, idle" 0.1 2 "/LOAD 1" "$funds" $rest 0
measure "base editor, idle" 3 - "/LOAD 1" "$bases" $rest 0
measure "base editor, pointer moving" 8 - "/LOAD 1" "$bases" $rest 1
measure "stores editor, idle" 0.1 2 "/LOAD 1" "$stores" $rest 0
measure "stores editor, item animating" 3 - "/LOAD 1" "$stores" $item 0
measure "stores editor, pointer moving" 8 - "/LOAD 1" "$stores" $rest 1

# A console wait: /UNINSTALL's question, on a standard input that stays
# open and never answers (the program is ended unanswered).
for run in $(seq "$runs"); do
    (cd "$work" && exec "$program" /UNINSTALL < <(sleep $((seconds + 3))) >/dev/null 2>&1) &
    pid=$!
    sleep 1
    w0=$(wakeups $pid); s0=$(date +%s%N)
    sleep "$seconds"
    w1=$(wakeups $pid); s1=$(date +%s%N)
    awk -v a="$w0" -v b="$w1" -v s="$s0" -v e="$s1" 'BEGIN { printf "%.1f\n", (b - a) * 1e9 / (e - s) }'
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
done | sort -n | awk '{ v[NR] = $1 } END {
    printf "%-34s %s%6.1f wake-ups/s (min %.1f, max %.1f; at most 2)\n", "console wait (/UNINSTALL)", "                                              ", v[int((NR + 1) / 2)], v[1], v[NR] }'

# A fresh Xvfb with the program at its main menu (/LOAD 1): sets xvfb, pid,
# the window's X, Y, WIDTH and its scale.
open_window() {
    Xvfb $display -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    (cd "$work" && DISPLAY=$display exec "$program" /LOAD 1 >/dev/null 2>&1) &
    pid=$!
    eval "$(DISPLAY=$display xdotool search --sync --name KORVADEN getwindowgeometry --shell 2>/dev/null)"
    scale=$((WIDTH / 640))
    sleep 1
}

# From a pointer move or a press to the changed picture in the window,
# measured by present_probe (built here when the X11 headers are there).
if cc -O2 -o "$work/present_probe" "$(dirname "$0")/present_probe.c" -lX11 -l:libXtst.so.6 2>/dev/null; then
    open_window
    at() { echo $((X + $1 * scale)) $((Y + $2 * scale)); }
    for kind in move press; do
        if [ $kind = move ]; then
            # The pointer (drawn by the program) appears at its new place.
            result=$(DISPLAY=$display "$work/present_probe" move $(at 600 440) $(at 60 300) $(at 60 300) $((runs * 3)) | tail -1)
        else
            # The quit button takes its pressed look; let go elsewhere, it does nothing.
            result=$(DISPLAY=$display "$work/present_probe" press $(at 600 440) $(at 464 183) $(at 420 150) $((runs * 3)) | tail -1)
        fi
        set -- $result
        printf '%-34s %6s ms (min %s, max %s; at most a tick, 16.7 ms, after the event)\n' "main menu: $kind to picture" "$1" "$2" "$3"
    done
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
fi

# Start-up to a visible window: from starting the program until the window
# system shows its window (looked for every few milliseconds).
times=()
for run in $(seq "$runs"); do
    Xvfb $display -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    start=$(date +%s%N)
    (cd "$work" && DISPLAY=$display exec "$program" /LOAD 1 >/dev/null 2>&1) &
    pid=$!
    until DISPLAY=$display xdotool search --onlyvisible --name KORVADEN >/dev/null 2>&1; do :; done
    end=$(date +%s%N)
    times+=("$(( (end - start) / 1000000 ))")
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END {
    printf "%-44s %6d ms (min %d, max %d; target under 100 ms)\n", "start-up to a visible window", v[int((NR + 1) / 2)], v[1], v[NR]
}'

# What the window shows equals the program's own screenshot scaled by the
# window's factor (below the top bar, whose clock runs on in the window).
if command -v xwd >/dev/null && command -v pamcut >/dev/null; then
    printf 'wait 30\nmove 300 200\nwait 5\nshot %s/headless.png\n' "$work" >"$work/shot.txt"
    (cd "$work" && KORVADEN_SCRIPT=shot.txt "$program" /LOAD 1 >/dev/null 2>&1)
    open_window
    DISPLAY=$display xdotool mousemove $((X + 600 * scale)) $((Y + 400 * scale)) sleep 0.3 mousemove $((X + 300 * scale)) $((Y + 200 * scale))
    sleep 0.5
    DISPLAY=$display xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" |
        pamdepth 255 | pamcut -top $((22 * scale)) >"$work/window.ppm"
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
    pngtopnm "$work/headless.png" | pamscale -xscale $scale -yscale $scale -filter=point 2>/dev/null |
        pamcut -top $((22 * scale)) >"$work/shot.ppm"
    if cmp -s "$work/window.ppm" "$work/shot.ppm"; then
        echo "window capture at scale $scale equals the headless shot scaled: yes"
    else
        echo "window capture at scale $scale equals the headless shot scaled: NO"
    fi
fi
