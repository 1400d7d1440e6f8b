# The atom tables and the fact hash at a million entries: facts of a new
# integer, float or symbol each, asserted by a loop, then all retracted by
# a reset. The note gives the bytes a fact above an empty run and checks
# that the last fact is there before the reset and none after it.
. "$BENCH_LIB"
dir=$(mktemp -d)
count=1000000

printf '(exit)\n' > "$dir/empty.bat"
for kind in integer float symbol; do
  case $kind in
    integer) value='?i' ;;
    float) value='(+ ?i 0.5)' ;;
    symbol) value='(sym-cat x ?i)' ;;
  esac
  cat > "$dir/$kind.bat" <<BAT
(loop-for-count (?i 1 $count) (assert (p $value)))
(printout t (fact-existp $((count - 1))) crlf)
(reset)
(printout t (length\$ (get-fact-list)) crlf)
(exit)
BAT
done

baseline_kib=$(peak_kib "$dir" empty.bat)

# Called by measure, whose peak figure ($kib) it reads.
per_fact() {
  echo "$(( (kib - baseline_kib) * 1024 / count )) bytes a fact, answers $(tr '\n' ' ' < "$1")"
}

for kind in integer float symbol; do
  measure "assert+reset-$kind" "$count" "$dir" "$kind.bat" per_fact
  rm -f "$BENCH_OUT"
done
rm -rf "$dir"
