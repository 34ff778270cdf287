#!/usr/bin/env bash
# The CPU the program costs in a real window, as a share of one core, read
# from /proc (its time on the processor, in nanoseconds) while it runs under Xvfb: idle at the main menu and in the game
# selection, the pointer moving over the main menu (about 70 moves a second,
# in a circle), and the animated editors idle and with the pointer moving.
# Each figure is measured RUNS times (default 3): median, then min and max.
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
        geometry=$(DISPLAY=$display xdotool search --sync --name KORVADEN getwindowgeometry --shell 2>/dev/null)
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
    Xvfb $display -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    (cd "$work" && DISPLAY=$display exec "$program" /LOAD 1 >/dev/null 2>&1) &
    pid=$!
    eval "$(DISPLAY=$display xdotool search --sync --name KORVADEN getwindowgeometry --shell 2>/dev/null)"
    scale=$((WIDTH / 640))
    sleep 1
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
