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

# Loading many constructs of each kind: one row per kind, N constructs of
# the kind in one file. The note checks how many the load defined (the
# count after the load less the count before, which holds the system's
# own constructs). Handlers and instances go to one user class defined
# before the load; each method is the only one of a new generic function.
kinds=(deffunction defgeneric defmethod defglobal deftemplate deffacts defclass
       defmessage-handler definstances defmodule)
count=20000

construct_text() {
  local i=$2
  case $1 in
    deffunction) echo "(deffunction f$i (?x) (+ ?x $i))" ;;
    defgeneric) echo "(defgeneric g$i)" ;;
    defmethod) echo "(defmethod m$i ((?x INTEGER)) (+ ?x $i))" ;;
    defglobal) echo "(defglobal ?*v$i* = $i)" ;;
    deftemplate) echo "(deftemplate t$i (slot a) (slot b))" ;;
    deffacts) echo "(deffacts d$i (p $i))" ;;
    defclass) echo "(defclass c$i (is-a USER) (slot a))" ;;
    defmessage-handler) echo "(defmessage-handler C h$i () $i)" ;;
    definstances) echo "(definstances i$i (o$i of C))" ;;
    defmodule) echo "(defmodule M$i)" ;;
  esac
}

# The count of constructs of the kind, as a function call.
construct_count() {
  case $1 in
    defmethod) echo '(div (length$ (get-defmethod-list)) 2)' ;;
    defmessage-handler) echo '(div (length$ (get-defmessage-handler-list C)) 3)' ;;
    *) echo "(length\$ (get-$1-list))" ;;
  esac
}

defined_count() {
  local before after
  before=$(grep -o '^before [0-9]*' "$1" | cut -d' ' -f2)
  after=$(grep -o '^after [0-9]*' "$1" | cut -d' ' -f2)
  if [ -n "$before" ] && [ -n "$after" ]; then echo "$((after - before)) defined"; else echo "no count"; fi
}

dir=$(mktemp -d)
for kind in "${kinds[@]}"; do
  for ((i = 1; i <= count; i++)); do construct_text "$kind" "$i"; done > "$dir/$kind.vtx"
  cat > "$dir/$kind.bat" <<BAT
(unwatch compilations)
(defclass C (is-a USER) (role concrete))
(printout t "before " $(construct_count "$kind") crlf)
(load* $kind.vtx)
(printout t "after " $(construct_count "$kind") crlf)
(exit)
BAT
  measure "load-$kind" "$count" "$dir" "$kind.bat" defined_count
  rm -f "$BENCH_OUT"
done
rm -rf "$dir"
