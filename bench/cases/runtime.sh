# Running programs of one shape, each at two sizes ten times apart, to show
# how the cost grows: N facts each activating one rule, retracted by index
# newest first; N pairs of facts under a forall, every second fact
# retracted by index; N facts each activating two rules of different
# complexity, the first activation fired after every third fact, under
# simplicity, complexity and random; N facts each
# activating a rule with a logical condition, half of them fired (each
# asserting a fact that the basis supports), then clear; 1,000 listings of
# the two facts before the last among N by `facts`; N facts through a
# level of 1,000 rules' constants on one slot, and N instances through the
# same level of object patterns; N facts of one
# pattern and then N facts of the next, joined on their one field (and the
# same with a test calling a function after the comparison, under a not CE,
# and over instances of two classes), so that every right entry meets a
# left memory of N matches; N facts of each of three patterns under a not or exists group
# of two, the group's facts first or last; N instances made again, each
# with a new value, inside one object-pattern-match-delay. The note checks
# the count of facts that the run printed last.
. "$BENCH_LIB"
dir=$(mktemp -d)

# run_case NAME SIZE BODY: runs the rules and commands of BODY, then prints
# the count of facts left.
run_case() {
  local name=$1 size=$2 body=$3
  printf '%b\n(printout t "count " (length$ (get-fact-list)) crlf)\n(exit)\n' \
    "$body" > "$dir/$name-$size.bat"
  measure "$name" "$size" "$dir" "$name-$size.bat" last_count
  rm -f "$BENCH_OUT"
}

last_count() { grep -o '^count [0-9]*' "$1" | tail -1 || echo "no count"; }

for n in 10000 100000; do
  run_case retract-newest-first "$n" "(defrule r (p ?x) =>)
(loop-for-count (?i 1 $n) (assert (p ?i)))
(loop-for-count (?i 1 $n) (retract (- $n ?i)))"
done
for n in 10000 100000; do
  run_case forall-retract-by-index "$n" "(defrule r (forall (a ?x) (b ?x)) =>)
(loop-for-count (?i 1 $n) (assert (a ?i)) (assert (b ?i)))
(loop-for-count (?i 1 $n) (retract (- (* 2 ?i) 1)))"
done
for strategy in simplicity complexity random; do
  for n in 10000 100000; do
    run_case "placement-$strategy" "$n" "(set-strategy $strategy)
(defrule r1 (p ?x) =>)
(defrule r2 (p ?x&:(> ?x 0)) =>)
(loop-for-count (?i 1 $n) (assert (p ?i)) (if (= 0 (mod ?i 3)) then (run 1)))"
  done
done
for n in 100000 1000000; do
  run_case logical-support-then-clear "$n" "(defrule r (logical (p ?x)) => (assert (z ?x)))
(loop-for-count (?i 1 $n) (assert (p ?i)))
(run $((n / 2)))
(clear)"
done
# One fact supported by N matches, which go oldest first; N facts supported
# by one match, retracted oldest first.
for n in 5000 50000; do
  run_case logical-many-supports "$n" "(defrule r (logical (p ?x)) => (assert (z)))
(loop-for-count (?i 0 $((n - 1))) (assert (p ?i)))
(run)
(loop-for-count (?i 0 $((n - 1))) (retract ?i))"
  run_case logical-many-dependents "$n" "(defrule r (logical (go)) => (loop-for-count (?i 1 $n) (assert (z ?i))))
(assert (go))
(run)
(loop-for-count (?i 1 $n) (retract ?i))"
done
# N activations of random saliences from 0 to 100, refreshed.
for n in 10000 100000; do
  run_case refresh-new-saliences "$n" "(defrule r (declare (salience (random 0 100))) (p ?x) =>)
(set-salience-evaluation when-activated)
(loop-for-count (?i 1 $n) (assert (p ?i)))
(refresh-agenda)"
done
for n in 10000 100000; do
  run_case facts-range "$n" "(loop-for-count (?i 1 $n) (assert (p ?i)))
(loop-for-count 1000 (facts (- $n 3) (- $n 2)))"
done
for n in 10000 100000; do
  run_case constants-level "$n" "(deftemplate p (slot s) (slot v))
(loop-for-count (?i 1 1000) (build (str-cat \"(defrule r\" ?i \" (p (s k\" ?i \") (v ?v)) =>)\")))
(loop-for-count (?i 1 $n) (assert (p (s (sym-cat k (mod ?i 1000))) (v ?i))))"
done
for n in 10000 100000; do
  run_case constants-level-objects "$n" "(defclass A (is-a USER) (slot s) (slot v))
(loop-for-count (?i 1 1000) (build (str-cat \"(defrule r\" ?i \" (object (is-a A) (s k\" ?i \") (v ?v)) =>)\")))
(loop-for-count (?i 1 $n) (make-instance of A (s (sym-cat k (mod ?i 1000))) (v ?i)))"
done
for n in 200 2000; do
  run_case primed-constants-objects "$n" "(defclass A (is-a USER) (slot s) (slot v))
(loop-for-count (?i 1 $n) (make-instance of A (s (sym-cat k (mod ?i 1000))) (v ?i)))
(loop-for-count (?i 1 1000) (build (str-cat \"(defrule r\" ?i \" (object (is-a A) (s k\" ?i \") (v ?v)) =>)\")))"
done
# N slot names, 50 a class.
for n in 2000 20000; do
  body=$(for ((c = 0; c < n / 50; c++)); do
           printf '(defclass C%d (is-a USER)' "$c"
           for ((i = 0; i < 50; i++)); do printf ' (slot c%d-s%d)' "$c" "$i"; done
           printf ')\n'
         done)
  run_case slot-names "$n" "$body"
done
for n in 10000 100000; do
  run_case salience-groups "$n" "(deftemplate p (slot v))
(loop-for-count (?i 1 2000) (build (str-cat \"(defrule r\" ?i \" (declare (salience \" (- ?i 1000) \")) (p (v ?v)) =>)\")))
(loop-for-count (?i 1 $((n / 2000))) (assert (p (v ?i))))"
done
for n in 10000 100000; do
  run_case undefrule-over-facts "$n" "(deftemplate p (slot s) (slot v))
(loop-for-count (?i 1 1000) (build (str-cat \"(defrule r\" ?i \" (p (s k\" ?i \") (v ?v)) =>)\")))
(loop-for-count (?i 1 $n) (assert (p (s (sym-cat k (mod ?i 1000))) (v ?i))))
(loop-for-count (?i 1 1000) (undefrule (sym-cat r ?i)))"
done
for n in 10000 100000; do
  run_case modify-objects-many-rules "$n" "(defclass A (is-a USER) (slot s) (slot v))
(loop-for-count (?i 1 1000) (build (str-cat \"(defrule r\" ?i \" (object (is-a A) (s k\" ?i \") (v ?v)) =>)\")))
(make-instance a of A (s k1) (v 0))
(loop-for-count (?i 1 $n) (modify-instance [a] (v ?i)))"
done
# 100 slots, each tested by a rule of its own; each modify changes one.
for n in 10000 100000; do
  body="(defclass A (is-a USER)$(for ((i = 0; i < 100; i++)); do printf ' (slot s%d)' "$i"; done))
$(for ((i = 0; i < 100; i++)); do printf '(defrule r%d (object (is-a A) (s%d ?x&:(> ?x 0))) =>)\n' "$i" "$i"; done)
(make-instance a of A)
(loop-for-count (?i 1 $n) (send [a] (sym-cat put-s (mod ?i 100)) ?i))"
  run_case modify-objects-own-slots "$n" "$body"
done
for n in 10000 100000; do
  run_case many-classes-objects "$n" "(loop-for-count (?i 1 1000) (build (str-cat \"(defclass C\" ?i \" (is-a USER) (slot v))\")) (build (str-cat \"(defrule r\" ?i \" (object (is-a C\" ?i \") (v ?v)) =>)\")))
(loop-for-count (?i 1 $n) (make-instance of (sym-cat C (+ 1 (mod ?i 1000))) (v ?i)))"
done
for n in 10000 100000; do
  run_case alternating-classes-objects "$n" "(defclass A (is-a USER) (slot s) (slot v))
(defclass B (is-a USER) (slot s) (slot v))
(loop-for-count (?i 1 1000) (build (str-cat \"(defrule r\" ?i \" (object (is-a A) (s k\" ?i \") (v ?v)) =>)\")) (build (str-cat \"(defrule q\" ?i \" (object (is-a B) (s k\" ?i \") (v ?v)) =>)\")))
(loop-for-count (?i 1 $((n / 2))) (make-instance of A (s (sym-cat k (mod ?i 1000))) (v ?i)) (make-instance of B (s (sym-cat k (mod ?i 1000))) (v ?i)))"
done
for n in 2000 20000; do
  run_case right-entries-join "$n" "(defrule r (p ?x) (q ?x) =>)
(loop-for-count (?i 1 $n) (assert (p ?i)))
(loop-for-count (?i 1 $n) (assert (q ?i)))"
done
for n in 2000 20000; do
  run_case right-entries-join-call "$n" "(defrule r (p ?x ?a) (q ?x ?b&:(> ?b ?a)) =>)
(loop-for-count (?i 1 $n) (assert (p ?i ?i)))
(loop-for-count (?i 1 $n) (assert (q ?i (+ ?i 1))))"
done
for n in 2000 20000; do
  run_case right-entries-not "$n" "(defrule r (p ?x) (not (q ?x)) =>)
(loop-for-count (?i 1 $n) (assert (p ?i)))
(loop-for-count (?i 1 $n) (assert (q ?i)))"
done
for n in 2000 20000; do
  run_case right-entries-objects "$n" "(defclass A (is-a USER) (slot x))
(defclass B (is-a USER) (slot x))
(defrule r (object (is-a A) (x ?x)) (object (is-a B) (x ?x)) =>)
(loop-for-count (?i 1 $n) (make-instance of A (x ?i)))
(loop-for-count (?i 1 $n) (make-instance of B (x ?i)))"
done
for n in 2000 20000; do
  run_case not-group-last "$n" "(defrule r (p ?x) (not (and (q ?x) (r ?x))) =>)
(loop-for-count (?i 1 $n) (assert (p ?i)))
(loop-for-count (?i 1 $n) (assert (q ?i)))
(loop-for-count (?i 1 $n) (assert (r ?i)))"
done
for n in 2000 20000; do
  run_case exists-group-first "$n" "(defrule r (p ?x) (exists (q ?x) (r ?x)) =>)
(loop-for-count (?i 1 $n) (assert (q ?i)))
(loop-for-count (?i 1 $n) (assert (r ?i)))
(loop-for-count (?i 1 $n) (assert (p ?i)))"
done
for n in 2000 20000; do
  run_case delay-remake "$n" "(defclass A (is-a USER) (slot x))
(defrule r (object (is-a A) (x ?x)) =>)
(loop-for-count (?i 1 $n) (make-instance (sym-cat a ?i) of A (x ?i)))
(object-pattern-match-delay
  (loop-for-count (?i 1 $n) (make-instance (sym-cat a ?i) of A (x (+ ?i 1)))))"
done
rm -rf "$dir"
