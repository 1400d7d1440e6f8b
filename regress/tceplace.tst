; Test conditions are evaluated with the pattern before them: a test first
; in a rule with the initial fact, a test after one pattern once for each
; match of that pattern, a test after two patterns once for each pair.
(deffunction check (?tag ?x) (printout t "test " ?tag " " ?x crlf) TRUE)
(defrule early (declare (salience 3)) (test (check early 0)) (a ?x) => (printout t "early " ?x crlf))
(defrule between (declare (salience 2)) (c ?x) (test (check between ?x)) (d ?y) => (printout t "between " ?x " " ?y crlf))
(defrule late (declare (salience 1)) (e ?x) (f ?y) (test (check late (+ ?x ?y))) => (printout t "late " ?x " " ?y crlf))
(reset)
(assert (a 1))
(assert (c 2))
(assert (d 3))
(assert (d 4))
(assert (e 5))
(assert (f 6))
(assert (f 7))
(run)
