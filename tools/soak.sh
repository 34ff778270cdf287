#!/usr/bin/env bash
# The monkey soak: long random sessions (scripts by tools/monkey) of the
# program built with the sanitizers, each in a fresh copy of the demo game
# directory, over every screen from the settings screen on. Some runs start
# without KORVADEN.CFG (the settings screen first), some with damaged game
# files in GAME_2. After each run:
#   - no sanitizer report, no crash, no hang: the run ends with 99 when its
#     script is used up, or by the program's own ways out (exit 0 or 1, and
#     2 for a font that a damaged archive spoiled);
#   - no file left that was not there (other than KORVADEN.CFG, the
#     backups of KORBAK\ and the soak's own);
#   - every game file has its old length, and differs only at the offsets
#     that the screens edit.
#   tools/soak.sh BUILD SEEDS [FIRST_SEED] [ACTIONS]
set -uo pipefail
build=$(cd "$1" && pwd)
seeds=$2
first=${3:-1}
actions=${4:-3000}
program=$build/korvaden
monkey=$build/tools/monkey
demo=$build/demo
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=87
export KORVADEN_FRAME_LIMIT=1000000
keep=${SOAK_KEEP:-}

# The bytes that the screens may change, as an awk test of the offset in
# the file (a) for each game file.
allowed_test() {
  case $1 in
    SOLDIER.DAT) echo 'o = a % 68; ok = (o <= 1 || (o >= 10 && o <= 12) || (o >= 16 && o <= 62))' ;;
    BASE.DAT) echo 'o = a % 292; ok = (o <= 15 || (o >= 22 && o <= 287))' ;;
    CRAFT.DAT) echo 'o = a % 104; ok = (o == 10)' ;;
    LIGLOB.DAT) echo 'ok = (a <= 3)' ;;
    *) echo 'ok = 0' ;;
  esac
}

# Damages the files of one game: bytes changed here and there, one file
# cut short and one made longer.
damage_game() {
  local dir=$1 seed=$2 n=0
  for f in "$dir"/*.DAT; do
    n=$((n + 1))
    python3 - "$f" "$seed$n" <<'PY'
import random, sys
path, seed = sys.argv[1], int(sys.argv[2])
rng = random.Random(seed)
data = bytearray(open(path, 'rb').read())
way = rng.randrange(4)
for _ in range(rng.randrange(1, 60)):
    if data:
        data[rng.randrange(len(data))] = rng.choice([0, 255, 31, 32, 127, 128, rng.randrange(256)])
if way == 1:
    data = data[:rng.randrange(len(data) + 1)]
elif way == 2:
    data += bytes(rng.randrange(256) for _ in range(rng.randrange(1, 3000)))
open(path, 'wb').write(data)
PY
  done
}

# Damages the texts of a message file, keeping their number: bytes
# changed to others (never 0), placeholders and line breaks put in.
damage_messages() {
  python3 - "$1" "$2" <<'PY'
import random, sys
path, seed = sys.argv[1], int(sys.argv[2])
rng = random.Random(seed)
data = bytearray(open(path, 'rb').read())
for _ in range(rng.randrange(20, 400)):
    at = rng.randrange(len(data))
    if data[at] == 0:
        continue
    piece = rng.choice([b'%s', b'%d', b'%', b'%ld', b'%%', b'\n', b'\r', b'\t', b'W' * rng.randrange(1, 200),
                        bytes([rng.randrange(1, 256)])])
    data[at:at + 1] = piece
open(path, 'wb').write(data)
PY
}

# Damages the members of the archive (its directory stays as it is):
# bytes changed here and there, in the font, the pictures and the tables.
damage_archive() {
  python3 - "$1" "$2" <<'PY'
import random, sys
path, seed = sys.argv[1], int(sys.argv[2])
rng = random.Random(seed)
data = bytearray(open(path, 'rb').read())
start = 2 + 21 * (data[0] | data[1] << 8)
for _ in range(rng.randrange(1, 40)):
    data[rng.randrange(start, len(data))] = rng.randrange(256)
open(path, 'wb').write(data)
PY
}

failed=0
ended_by_script=0
ended_by_program=0
total_frames=0
for ((seed = first; seed < first + seeds; seed++)); do
  work=$(mktemp -d "${TMPDIR:-/tmp}/korsoak.XXXXXX")
  cp -r "$demo"/. "$work"/
  case $((seed % 4)) in
    0) ;;  # no KORVADEN.CFG: the settings screen comes first
    *) printf 'FICHERO_MENSAJES = "%s"\r\nMAX_SOLDIER_VALUE = 200\r\nMAX_SOLDIER_CHANGING_VALUE = 170\r\nRANDOM_RANGE = 20\r\n' \
         "$(case $((seed % 3)) in 0) echo ENGLISH.MSG ;; 1) echo DEUTSCHE.MSG ;; *) printf 'ESPA\xA5OL.MSG' ;; esac)" \
         > "$work/KORVADEN.CFG" ;;
  esac
  [ $((seed % 4)) = 3 ] && damage_game "$work/GAME_2" "$seed"
  if [ $((seed % 8)) = 5 ]; then
    for m in "$work"/*.MSG; do damage_messages "$m" "$seed"; done
  fi
  [ $((seed % 8)) = 6 ] && damage_archive "$work/KORVADEN.PAK" "$seed"
  mkdir -p "$work/.before"
  for f in "$work"/GAME_*/*; do
    rel=${f#"$work"/}
    mkdir -p "$work/.before/$(dirname "$rel")"
    cp "$f" "$work/.before/$rel"
  done
  (cd "$work" && find . -path ./.before -prune -o -print | sort) > "$work/.names-before"
  "$monkey" "$seed" "$actions" > "$work/.script"
  (cd "$work" && KORVADEN_SCRIPT=.script timeout 300 "$program" < /dev/null > .stdout 2> .stderr)
  code=$?
  problems=()
  case $code in
    99)
      if grep -q "the script ended" "$work/.stderr"; then ended_by_script=$((ended_by_script + 1))
      else problems+=("exit 99 before the script was used up: $(tail -1 "$work/.stderr")"); fi ;;
    0|1) ended_by_program=$((ended_by_program + 1)) ;;
    2) # a font member the archive's damage made unreadable: refused, told
      if [ $((seed % 8)) = 6 ] && [ -s "$work/.stdout" ]; then ended_by_program=$((ended_by_program + 1))
      else problems+=("exit 2"); fi ;;
    124) problems+=("hang: no end after 300 seconds") ;;
    *) problems+=("exit $code") ;;
  esac
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/.stderr"; then
    problems+=("sanitizer: $(grep -m1 -E 'ERROR: |runtime error:' "$work/.stderr")")
  fi
  frames=$(grep -o 'frame [0-9]*' "$work/.stderr" | tail -1 | grep -o '[0-9]*')
  total_frames=$((total_frames + ${frames:-0}))
  # Files that were not there before.
  while read -r name; do
    case $name in
      ./KORVADEN.CFG|./.stdout|./.stderr|./.names-before|./.script|./KORBAK|./KORBAK/*|./korbak|./korbak/*) ;;
      *) problems+=("left behind: $name") ;;
    esac
  done < <(cd "$work" && comm -13 .names-before <(find . -path ./.before -prune -o -print | sort))
  # The game files: same length, changed only where the screens edit.
  for f in "$work"/.before/GAME_*/*; do
    rel=${f#"$work"/.before/}
    now=$work/$rel
    name=$(basename "$rel")
    if [ ! -f "$now" ]; then problems+=("$rel is gone"); continue; fi
    if [ "$(stat -c %s "$f")" != "$(stat -c %s "$now")" ]; then
      problems+=("$rel changed its length from $(stat -c %s "$f") to $(stat -c %s "$now")"); continue
    fi
    bad=$(cmp -l "$f" "$now" | awk "{ a = \$1 - 1; $(allowed_test "$name"); if (!ok) { print a; exit } }")
    [ -n "$bad" ] && problems+=("$rel changed at offset $bad, which no screen edits")
  done
  if [ ${#problems[@]} -gt 0 ]; then
    failed=$((failed + 1))
    echo "soak seed $seed: FAILED (exit $code), kept in $work"
    for p in "${problems[@]}"; do echo "    $p"; done
    tail -3 "$work/.stderr" | sed 's/^/    stderr: /'
  else
    [ -n "$keep" ] && echo "soak seed $seed: ok (exit $code) in $work" || rm -rf "$work"
  fi
done
echo "soak: $seeds runs, $ended_by_script used up their script, $ended_by_program ended by the program; $total_frames frames"
echo "soak: $((seeds - failed)) passed, $failed failed"
[ $failed -eq 0 ]
