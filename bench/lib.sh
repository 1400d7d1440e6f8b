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

# manners_objects N DIR: writes into DIR Miss Manners over instances
# (manners-objects.vtx, the rules of the shared manners.vtx over classes)
# and its N guests as a definstances of unnamed instances
# (dataN-objects.vtx, from the shared dataN.vtx).
manners_objects() {
  local n=$1 dir=$2
  cp "$(dirname "$BENCH_LIB")/manners-objects.vtx" "$dir/"
  sed -e 's/^(deffacts /(definstances /' -e 's/(name /(who /' \
      -e 's/^\( *\)(\(guest\|last_seat\|context\|count\) /\1(of \2 /' \
      "$BENCH_DATA/manners/data$n.vtx" > "$dir/data$n-objects.vtx"
}

# compare_loads NAME DIR COUNT NOTE-COMMAND FILE...: writes the image of
# the program the files in DIR hold, then measures bringing the program in
# by load* from its text (NAME-load) and by bload from its image
# (NAME-bload), each followed only by the commands COUNT, which print what
# NOTE-COMMAND checks; the size column is the image's size in bytes.
compare_loads() {
  local name=$1 dir=$2 count=$3 note=$4; shift 4
  local loads="" file
  for file in "$@"; do loads="$loads(load* $file)\n"; done
  printf "(unwatch compilations)\n$loads(bsave image.bin)\n(exit)\n" > "$dir/save.bat"
  (cd "$dir" && "$VORTE" -f2 save.bat > /dev/null 2>&1)
  printf "(unwatch compilations)\n$loads$count\n(exit)\n" > "$dir/source.bat"
  printf "(bload image.bin)\n$count\n(exit)\n" > "$dir/image.bat"
  local size
  size=$(stat -c %s "$dir/image.bin")
  measure "$name-load" "$size" "$dir" source.bat "$note"
  measure "$name-bload" "$size" "$dir" image.bat "$note"
}

# fired OUTPUT: the rule firings that the statistics line of a run's output
# gives, "?" without one.
fired() { grep -o '^[0-9]* rules fired' "$1" | grep -o '^[0-9]*' || echo "?"; }

# manners_note N OUTPUT: the firings of a Miss Manners run of N guests, and
# whether every seat from 1 to N is printed once by print_results, after the
# "done" line.
manners_note() {
  local n=$1 out=$2 seats
  seats=$(sed -n '/Yes, we are done!!/,$p' "$out" | grep -E '^n[0-9]+ [0-9]+$' | awk '{print $2}' | sort -n | uniq | wc -l)
  if [ "$seats" -eq "$n" ] && [ "$(grep -c '^n[0-9]* [0-9]*$' "$out")" -eq "$n" ]; then
    echo "$(fired "$out") firings, all $n guests seated"
  else
    echo "$(fired "$out") firings, WRONG: $seats of $n seats"
  fi
}
