(defrule k12 (a ?x) (p (x 5)) (b ?x 5) => (printout t "k12 " ?x crlf))
(defrule k13 (a ?y) (p (x 3)) (b ?y 3) =>)
(defrule k14 (a ?x) (p (x 3)) (b ?x 3) =>)
