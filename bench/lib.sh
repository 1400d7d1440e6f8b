# Helpers shared by the benchmark cases (sourced).
# measure CASE SIZE DIR BATCHFILE [NOTE-COMMAND]: runs "vorte -f2 BATCHFILE" in DIR,
# keeps its output in $BENCH_OUT and prints a row with the elapsed time and the
# peak resident memory. NOTE-COMMAND, given the output file, prints the note.
measure() {
  local name=$1 size=$2 dir=$3 batch=$4 note=${5:-}
  BENCH_OUT=$(mktemp)
  local stats
  stats=$(mktemp)
  (cd "$dir" && /usr/bin/time -f '%e %M' -o "$stats" "$VORTE" -f2 "$batch" > "$BENCH_OUT" 2>&1) || true
  read -r secs kib < "$stats"
  local text=""
  [ -n "$note" ] && text=$($note "$BENCH_OUT")
  printf '%-28s %-8s %10s %12s  %s\n' "$name" "$size" "$secs" "$kib" "$text"
  rm -f "$stats"
}

# peak_kib DIR BATCHFILE: the peak resident memory in KiB of "vorte -f2
# BATCHFILE" run in DIR, the baseline that a case's note subtracts.
peak_kib() {
  (cd "$1" && /usr/bin/time -f '%M' "$VORTE" -f2 "$2" 2>&1 > /dev/null | tail -1)
}
