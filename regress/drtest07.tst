; drtest07: rules that modify and duplicate the facts they matched. Each
; change retracts the old fact and asserts a new one, so a rule fires again
; only while its conditions still hold for the new fact.
(deftemplate counter (slot name) (slot value))
(defrule count-up
   ?c <- (counter (value ?v&:(< ?v 3)))
   =>
   (printout t "count " ?v crlf)
   (modify ?c (value (+ ?v 1))))
(defrule copy-at-three
   ?c <- (counter (name ?n&~copy) (value 3))
   =>
   (printout t "copy of " ?n crlf)
   (duplicate ?c (name copy) (value 0)))
(reset)
(assert (counter (name c) (value 0)))
(run)
(facts)
