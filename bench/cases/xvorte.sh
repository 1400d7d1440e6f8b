#!/usr/bin/env bash
# The windowed shell on a virtual X server, no window but the main one
# open: rule runs under "xvorte -f2" beside the same runs under vorte (the
# note gives the ratio of the times), and 100,000 lines printed into the
# dialog window.
set -eu
source "$BENCH_LIB"
XVORTE="$(dirname "$VORTE")/xvorte"
work=$(mktemp -d)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
server=$!
trap 'kill $server 2> /dev/null; rm -rf "$work"' EXIT
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

# Runs one batch under vorte, then under xvorte; the second row's note
# compares the two times (xvorte's includes connecting to the server and
# building its windows, about a tenth of a second).
both() {
  local name=$1 size=$2 dir=$3
  measure "$name (vorte)" "$size" "$dir" run.bat fired_note
  local console=$secs
  rm -f "$BENCH_OUT"
  VORTE=$XVORTE measure "$name (xvorte)" "$size" "$dir" run.bat "ratio_note $console"
  rm -f "$BENCH_OUT"
}
fired_note() { echo "$(fired "$1") firings"; }
# The shell's output goes to its window, so only the times are compared.
ratio_note() { echo "$(awk -v a="$secs" -v b="$1" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }') x the time of vorte"; }

if [ -d "$BENCH_DATA/manners" ]; then
  dir=$work/manners
  mkdir -p "$dir"
  cp "$BENCH_DATA/manners/manners.vtx" "$BENCH_DATA/manners/data128.vtx" "$dir/"
  printf '(unwatch compilations)\n(watch statistics)\n(set-strategy mea)\n(load* manners.vtx)\n(load* data128.vtx)\n(reset)\n(run)\n(exit)\n' > "$dir/run.bat"
  both manners 128 "$dir"
fi

dir=$work/trivial
mkdir -p "$dir"
cat > "$dir/run.bat" <<'BAT'
(unwatch compilations)
(watch statistics)
(deftemplate n (slot v))
(defrule trivial (n (v ?v)) =>)
(reset)
(loop-for-count (?i 1 200000) (assert (n (v ?i))))
(run)
(exit)
BAT
both trivial-firings 200000 "$dir"

dir=$work/print
mkdir -p "$dir"
printf '(loop-for-count (?i 1 100000) (printout t "line " ?i crlf))\n(exit)\n' > "$dir/run.bat"
VORTE=$XVORTE measure printed-lines 100000 "$dir" run.bat
rm -f "$BENCH_OUT"
