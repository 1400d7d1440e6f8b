(defrule n1 (object (is-a A) (v ?v)) =>)
