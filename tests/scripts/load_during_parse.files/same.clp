(defrule r2 (d) =>)
