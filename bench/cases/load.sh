# Loading many rules. Each of N generated rules has three patterns joined
# by shared variables, constants of its own in the first two, and a pattern
# test whose constant sits below the first call's arguments, so that the
# shared tests of all rules fall into one bucket of the expression table;
# a second case gives each rule two patterns and a join test whose constant
# is nested likewise. The note checks the number of rules defined and the
# rules that fire after a reset and a few facts: the last rule alone (three
# patterns), every rule (two patterns).
. "$BENCH_LIB"
dir=$(mktemp -d)
count=10000

for ((i = 1; i <= count; i++)); do
  echo "(defrule r$i (a ?x k$i) (b ?x $i ?y) (c ?y ?z&:(> ?z 0)&:(< ?z $i)) => (printout t fired \" \" r$i crlf))"
done > "$dir/three.vtx"
for ((i = 1; i <= count; i++)); do
  echo "(defrule s$i (d ?x&:(> ?x $i)) (e ?y&:(< ?y (- ?x $i))) => (printout t fired \" \" s$i crlf))"
done > "$dir/two.vtx"

cat > "$dir/three.bat" <<BAT
(unwatch compilations)
(load* three.vtx)
(printout t (length\$ (get-defrule-list)) " rules" crlf)
(reset)
(assert (a 1 k$count) (b 1 $count 2) (c 2 $((count - 1))))
(run)
(exit)
BAT
cat > "$dir/two.bat" <<BAT
(unwatch compilations)
(load* two.vtx)
(printout t (length\$ (get-defrule-list)) " rules" crlf)
(reset)
(assert (d $((count + 1))) (e 0))
(run)
(exit)
BAT

# The rules defined, and how many fired (the first one named).
rules_and_firings() {
  local rules fired
  rules=$(grep -o '^[0-9]* rules$' "$1" || echo "no count")
  fired=$(grep -c '^fired ' "$1" || true)
  echo "$rules, $fired fired, first $(grep '^fired ' "$1" | head -1 | cut -d' ' -f2)"
}

measure load-three-patterns "$count" "$dir" three.bat rules_and_firings
rm -f "$BENCH_OUT"
measure load-two-patterns "$count" "$dir" two.bat rules_and_firings
rm -f "$BENCH_OUT"
rm -rf "$dir"
