(defrule f1 (p ?) =>)
