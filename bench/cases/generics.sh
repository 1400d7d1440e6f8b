# Generic dispatch: a million calls of a generic in a loop. "typed" runs the
# INTEGER method, which passes on to the NUMBER method with call-next-method
# (two methods tested ahead of them); "overloaded" calls + after a generic
# has taken its name, so each call reaches + through its system method. The
# note gives the final count.
. "$BENCH_LIB"
dir=$(mktemp -d)
count=1000000

cat > "$dir/typed.bat" <<BAT
(defmethod step ((?x SYMBOL)) ?x)
(defmethod step ((?x STRING)) ?x)
(defmethod step ((?x INTEGER)) (call-next-method))
(defmethod step ((?x NUMBER)) (+ ?x 1))
(defglobal ?*n* = 0)
(loop-for-count $count (bind ?*n* (step ?*n*)))
(printout t ?*n* crlf)
(exit)
BAT
cat > "$dir/overloaded.bat" <<BAT
(defgeneric +)
(defglobal ?*n* = 0)
(loop-for-count $count (bind ?*n* (+ ?*n* 1)))
(printout t ?*n* crlf)
(exit)
BAT

# Called by measure.
final_count() {
  echo "n = $(grep -o '^[0-9][0-9]*$' "$1" | tail -1)"
}

for kind in typed overloaded; do
  measure "generic-$kind" "$count" "$dir" "$kind.bat" final_count
  rm -f "$BENCH_OUT"
done
rm -rf "$dir"
