; Multislots of templates: values built from expressions and multifield
; results; their cardinality and types checked on literal values when the
; command is parsed and on computed values, while dynamic constraint
; checking is on, when the fact is asserted; modify replacing a whole
; multislot; patterns on its fields.
(deftemplate bag (slot owner) (multislot things (type SYMBOL) (cardinality 0 3)))
(deffunction two () (create$ x y))
(deffunction num () 3)
(assert (bag (owner ann) (things a (two))))
(fact-slot-value 0 things)
(length$ (fact-slot-value 0 things))
(assert (bag (owner bob) (things a b c d)))
(assert (bag (owner cy) (things (two) (two))))
(set-dynamic-constraint-checking TRUE)
(assert (bag (owner dee) (things (two) (two))))
(assert (bag (owner eve) (things (num))))
(set-dynamic-constraint-checking FALSE)
(modify 0 (things))
(facts)
(defrule empty-bag (bag (owner ?o) (things)) => (printout t ?o " has an empty bag" crlf))
(defrule pairs (bag (owner ?o) (things ?x ?x $?)) => (printout t ?o " starts with a pair of " ?x crlf))
(assert (bag (owner fay) (things z z)))
(run)
