# Programs of one large shape, each at two sizes ten times apart, to show
# how the cost grows: a chain of modules, each importing all that the one
# before exports (empty, or each defining a deftemplate); many classes in
# one module; many classes seen from many new modules; one class of many
# slots; a generic function of N methods, each on a class of its own; N
# modules that import from MAIN and export nothing, each with a
# rule whose action asserts a fact of one implied template; load-instances
# of a file of N instances; a string built by
# str-cat, one character at a time. The note checks the count that the run
# printed last.
. "$BENCH_LIB"
dir=$(mktemp -d)

# A chain of N modules; with "templates", a deftemplate in each.
module_chain() {
  local n=$1 with=$2 i
  echo "(defmodule M1 (export ?ALL))"
  [ "$with" = templates ] && echo "(deftemplate t1 (slot a))"
  for ((i = 2; i <= n; i++)); do
    echo "(defmodule M$i (import M$((i - 1)) ?ALL) (export ?ALL))"
    [ "$with" = templates ] && echo "(deftemplate t$i (slot a))"
  done
}

# N classes in MAIN, then M modules that import nothing.
classes_then_modules() {
  local n=$1 m=$2 i
  for ((i = 1; i <= n; i++)); do echo "(defclass c$i (is-a USER) (slot a))"; done
  for ((i = 1; i <= m; i++)); do echo "(defmodule N$i)"; done
}

# load_case NAME SIZE COUNT-EXPRESSION: loads $dir/NAME-SIZE.vtx and prints
# the count.
load_case() {
  local name=$1 size=$2 count=$3
  cat > "$dir/$name-$size.bat" <<BAT
(unwatch compilations)
(load* $name-$size.vtx)
(printout t "count " $count crlf)
(exit)
BAT
  measure "$name" "$size" "$dir" "$name-$size.bat" last_count
  rm -f "$BENCH_OUT"
}

last_count() { grep -o '^count [0-9]*' "$1" | tail -1 || echo "no count"; }

for n in 2000 20000; do
  module_chain "$n" none > "$dir/module-chain-$n.vtx"
  load_case module-chain "$n" '(length$ (get-defmodule-list))'
done
for n in 500 5000; do
  module_chain "$n" templates > "$dir/module-chain-templates-$n.vtx"
  load_case module-chain-templates "$n" '(length$ (get-deftemplate-list *))'
done
for n in 5000 50000; do
  classes_then_modules "$n" 0 > "$dir/classes-$n.vtx"
  load_case classes "$n" '(length$ (get-defclass-list))'
done
for m in 100 1000; do
  classes_then_modules 5000 "$m" > "$dir/classes-modules-$m.vtx"
  load_case classes-modules "$m" '(length$ (get-defmodule-list))'
done
for n in 1000 10000; do
  { printf '(defclass C (is-a USER)'; for ((i = 1; i <= n; i++)); do printf ' (slot s%d)' "$i"; done
    echo ')'; } > "$dir/class-slots-$n.vtx"
  load_case class-slots "$n" '(length$ (class-slots C))'
done
for n in 2000 20000; do
  { for ((i = 1; i <= n; i++)); do echo "(defclass G$i (is-a USER))"; done
    for ((i = 1; i <= n; i++)); do echo "(defmethod gf ((?x G$i)) $i)"; done; } > "$dir/generic-methods-$n.vtx"
  load_case generic-methods "$n" '(div (length$ (get-defmethod-list gf)) 2)'
done
for n in 1000 10000; do
  { echo "(defmodule MAIN (export ?ALL))"; echo "(deftemplate go (slot n))"
    for ((i = 1; i <= n; i++)); do
      echo "(defmodule M$i (import MAIN ?ALL))"
      echo "(defrule M$i::r$i (go (n $i)) => (assert (done $i)))"
    done; } > "$dir/module-rules-$n.vtx"
  load_case module-rules "$n" '(length$ (get-defrule-list *))'
done
for n in 10000 100000; do
  cat > "$dir/save-instances-$n.bat" <<BAT
(defclass C (is-a USER) (slot a))
(loop-for-count (?i 1 $n) (make-instance of C (a ?i)))
(save-instances instances-$n.txt)
(exit)
BAT
  (cd "$dir" && "$VORTE" -f2 "save-instances-$n.bat" > /dev/null 2>&1)
  cat > "$dir/load-instances-$n.bat" <<BAT
(defclass C (is-a USER) (slot a))
(printout t "count " (load-instances instances-$n.txt) crlf)
(exit)
BAT
  measure load-instances "$n" "$dir" "load-instances-$n.bat" last_count
  rm -f "$BENCH_OUT"
done
for n in 10000 100000; do
  cat > "$dir/str-cat-$n.bat" <<BAT
(deffunction grow (?n) (bind ?s "") (loop-for-count ?n (bind ?s (str-cat ?s "x"))) ?s)
(printout t "count " (str-length (grow $n)) crlf)
(exit)
BAT
  measure str-cat "$n" "$dir" "str-cat-$n.bat" last_count
  rm -f "$BENCH_OUT"
done
rm -rf "$dir"
