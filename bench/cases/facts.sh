# Working memory: peak memory of one million facts asserted by a loop, as
# ordered facts (p N) and as facts of a two-slot template; the note gives
# the bytes per fact above an empty run, and the answer of a check that the
# last fact exists.
. "$BENCH_LIB"
dir=$(mktemp -d)
count=1000000

printf '(exit)\n' > "$dir/empty.bat"
cat > "$dir/ordered.bat" <<BAT
(loop-for-count (?i 1 $count) (assert (p ?i)))
(printout t (fact-existp $((count - 1))) crlf)
(exit)
BAT
cat > "$dir/template.bat" <<BAT
(deftemplate q (slot a) (slot b))
(loop-for-count (?i 1 $count) (assert (q (a ?i) (b ?i))))
(printout t (fact-existp $((count - 1))) crlf)
(exit)
BAT

baseline_kib=$(peak_kib "$dir" empty.bat)

# Called by measure, whose peak figure ($kib) it reads.
per_fact() {
  echo "$(( (kib - baseline_kib) * 1024 / count )) bytes a fact, answer $(tr -d '\n' < "$1")"
}

for kind in ordered template; do
  measure "facts-$kind" "$count" "$dir" "$kind.bat" per_fact
  rm -f "$BENCH_OUT"
done
rm -rf "$dir"
