# Fact-set queries: a two-member find-all-facts that tests a million fact
# sets, and do-for-all-facts walks over 100,000 facts whose actions retract
# the fact in hand, or every other fact and the one after it; the note gives
# the answer of a check on the result.
. "$BENCH_LIB"
dir=$(mktemp -d)

cat > "$dir/pairs.bat" <<'BAT'
(deftemplate a (slot x))
(deftemplate b (slot y))
(loop-for-count (?i 1 1000) (assert (a (x ?i)) (b (y ?i))))
(printout t (length$ (find-all-facts ((?f a) (?g b)) (= ?f:x ?g:y))) crlf)
(exit)
BAT
cat > "$dir/retract-each.bat" <<'BAT'
(deftemplate a (slot x))
(loop-for-count (?i 1 100000) (assert (a (x ?i))))
(do-for-all-facts ((?f a)) TRUE (retract ?f))
(printout t (length$ (get-fact-list)) crlf)
(exit)
BAT
cat > "$dir/retract-pairs.bat" <<'BAT'
(deftemplate a (slot x))
(defglobal ?*visits* = 0)
(loop-for-count (?i 1 100000) (assert (a (x ?i))))
(do-for-all-facts ((?f a)) (evenp ?f:x)
   (bind ?*visits* (+ ?*visits* 1))
   (bind ?i (fact-index ?f))
   (retract ?f)
   (if (fact-existp (+ ?i 1)) then (retract (+ ?i 1))))
(printout t ?*visits* " " (length$ (get-fact-list)) crlf)
(exit)
BAT

answer() { echo "answer $(tr -d '\n' < "$1")"; }

measure "find-all-facts pairs" 1000000 "$dir" pairs.bat answer
rm -f "$BENCH_OUT"
measure "do-for-all retract each" 100000 "$dir" retract-each.bat answer
rm -f "$BENCH_OUT"
measure "do-for-all retract pairs" 100000 "$dir" retract-pairs.bat answer
rm -f "$BENCH_OUT"
rm -rf "$dir"
