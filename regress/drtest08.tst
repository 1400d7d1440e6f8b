; drtest08: a rule's actions retract a fact that activations of another
; rule rely on; those activations leave the agenda before they can fire.
(defrule take (declare (salience 10)) ?t <- (token ?n) => (printout t "take " ?n crlf) (retract ?t))
(defrule look (token ?n) => (printout t "look " ?n crlf))
(reset)
(assert (token 1) (token 2))
(agenda)
(watch activations)
(run)
(agenda)
(assert (token 3))
(run 1)
(unwatch activations)
(facts)
