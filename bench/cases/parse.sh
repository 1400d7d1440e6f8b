# Parsing constructs whose size lies in one place. A chain of N classes,
# each inheriting from the one before it, so that defining the K-th class
# orders K superclasses; the note checks the last class's precedence (its
# superclasses, USER and OBJECT included). A rule whose one field has N
# alternative constants, whose constraints the analysis unites one by one;
# the note checks that the rule fires for the last alternative.
. "$BENCH_LIB"
dir=$(mktemp -d)

superclass_count() {
  echo "$(grep -o '^[0-9]* superclasses$' "$1" || echo "no count")"
}

fired_count() {
  echo "$(grep -c '^fired$' "$1" || true) fired"
}

for count in 800 1600; do
  {
    echo "(defclass c1 (is-a USER))"
    for ((i = 2; i <= count; i++)); do echo "(defclass c$i (is-a c$((i - 1))))"; done
  } > "$dir/chain$count.vtx"
  cat > "$dir/chain$count.bat" <<BAT
(unwatch compilations)
(load* chain$count.vtx)
(printout t (length\$ (class-superclasses c$count inherit)) " superclasses" crlf)
(exit)
BAT
  measure class-chain "$count" "$dir" "chain$count.bat" superclass_count
  rm -f "$BENCH_OUT"
done

for count in 1000 2000; do
  {
    printf '(defrule r (p a1'
    for ((i = 2; i <= count; i++)); do printf '|a%d' "$i"; done
    printf ') => (printout t fired crlf))\n'
  } > "$dir/or$count.vtx"
  cat > "$dir/or$count.bat" <<BAT
(unwatch compilations)
(load* or$count.vtx)
(reset)
(assert (p a$count))
(run)
(exit)
BAT
  measure or-field "$count" "$dir" "or$count.bat" fired_count
  rm -f "$BENCH_OUT"
done
rm -rf "$dir"
