; Joins from the right: a not around a group of patterns and an exists over
; a group. The group's matches block and free the rule as facts come and
; go, whichever pair of facts makes the group true.
(defrule no-pair (item ?x) (not (and (left ?x ?) (right ?x ?))) => (printout t "no pair for " ?x crlf))
(defrule some-pair (item ?x) (exists (left ?x ?) (right ?x ?)) => (printout t "some pair for " ?x crlf))
(reset)
(assert (item 1))
(agenda)
(assert (left 1 a))
(agenda)
(assert (right 1 a))
(agenda)
(assert (right 1 b))
(retract 3)
(agenda)
(retract 4)
(agenda)
(run)
