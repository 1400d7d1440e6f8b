(defrule m1 (object (is-a A) (s ?s) (v 1)) =>)
