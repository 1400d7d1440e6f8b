(defrule n1 (object (is-a K1) (a ?x)) =>)
