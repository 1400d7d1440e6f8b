(defrule inner (b) =>)
