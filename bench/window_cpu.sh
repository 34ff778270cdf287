#!/usr/bin/env bash
# The CPU the program costs in a real window, as a share of one core, read
# from /proc (its time on the processor, in nanoseconds) while it runs under Xvfb: idle at the main menu and in the game
# selection, the pointer moving over the main menu (about 70 moves a second,
# in a circle), and the animated editors idle and with the pointer moving.
# Each figure is measured RUNS times (default 3): median, then min and max.
#
#   bench/window_cpu.sh PROGRAM DEMO_DIR [SECONDS] [RUNS]
#
# Needs Xvfb and xdotool; says so and ends with 0 when they are missing.
set -u
program=$(realpath "$1"); demo=$2; seconds=${3:-10}; runs=${4:-3}
for tool in Xvfb xdotool; do
    if ! command -v $tool >/dev/null; then echo "window_cpu: no $tool here, nothing measured"; exit 0; fi
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cp -r "$demo/." "$work/"
printf 'FICHERO_MENSAJES = "ENGLISH.MSG"\r\nMAX_SOLDIER_VALUE = 200\r\nMAX_SOLDIER_CHANGING_VALUE = 170\r\nRANDOM_RANGE = 20\r\n' >"$work/KORVADEN.CFG"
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

# measure NAME TARGET ARGS CLICK_X CLICK_Y MOVE(0/1)
measure() {
    local name=$1 target=$2 args=$3 click_x=$4 click_y=$5 move=$6 shares=()
    for run in $(seq "$runs"); do
        Xvfb $display -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
        local xvfb=$!
        sleep 1
        (cd "$work" && DISPLAY=$display exec "$program" $args >/dev/null 2>&1) &
        local pid=$!
        local geometry
        geometry=$(DISPLAY=$display xdotool search --sync --name KORVADEN getwindowgeometry --shell 2>/dev/null | head -4)
        eval "$geometry"
        local scale=$((WIDTH / 640)) ox=$X oy=$Y
        sleep 0.5
        if [ "$click_x" -ge 0 ]; then
            DISPLAY=$display xdotool mousemove $((ox + click_x * scale)) $((oy + click_y * scale)) sleep 0.1 click 1
        fi
        DISPLAY=$display xdotool mousemove $((ox + 600 * scale)) $((oy + 440 * scale))
        sleep 1
        local t0 s0 t1 s1
        t0=$(cut -d' ' -f1 /proc/$pid/schedstat); s0=$(date +%s%N)
        if [ "$move" = 1 ]; then
            DISPLAY=$display xdotool $(circle 320 240 $ox $oy $scale $((seconds * 70)))
        else
            sleep "$seconds"
        fi
        t1=$(cut -d' ' -f1 /proc/$pid/schedstat); s1=$(date +%s%N)
        shares+=("$(awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" 'BEGIN { printf "%.2f", 100 * (b - a) / (e - s) }')")
        kill $pid 2>/dev/null; wait $pid 2>/dev/null
        kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
    done
    printf '%s\n' "${shares[@]}" | sort -n | awk -v name="$name" -v target="$target" '
        { v[NR] = $1 } END {
            printf "%-44s %6.2f %% of a core (min %.2f, max %.2f; target at most %s %%)\n", name, v[int((NR + 1) / 2)], v[1], v[NR], target
        }'
}

# Main-menu buttons, screen coordinates of their middles.
stores_x=464; stores_y=311; bases_x=319; bases_y=311
measure "main menu, idle" 1 "/LOAD 1" -1 -1 0
measure "main menu, pointer moving" 5 "/LOAD 1" -1 -1 1
measure "game selection, idle" 1 "" -1 -1 0
measure "stores editor, idle" 3 "/LOAD 1" $stores_x $stores_y 0
measure "stores editor, pointer moving" 8 "/LOAD 1" $stores_x $stores_y 1
measure "base editor, idle" 3 "/LOAD 1" $bases_x $bases_y 0
measure "base editor, pointer moving" 8 "/LOAD 1" $bases_x $bases_y 1
