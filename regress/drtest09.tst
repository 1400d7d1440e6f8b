; drtest09: a rule redefined while its facts exist: the old rule's
; activations go with it, and the new rule is primed from the facts.
(defrule r (a ?x) => (printout t "old " ?x crlf))
(reset)
(assert (a 1) (a 2))
(agenda)
(defrule r (a ?x&:(> ?x 1)) => (printout t "new " ?x crlf))
(agenda)
(run)
(defrule r (b ?x) => (printout t "b " ?x crlf))
(agenda)
(list-defrules)
(ppdefrule r)
