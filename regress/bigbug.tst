; bigbug: many facts and activations at once: two hundred numbers, a rule
; joining each number with its successor, and a rule of lower salience
; that reports the totals and retracts every number in one firing.
(defglobal ?*pairs* = 0 ?*sum* = 0)
(deffunction fill (?n) (loop-for-count (?i 1 ?n) (assert (num ?i))) ?n)
(defrule pair (num ?x) (num ?y&:(= ?y (+ ?x 1))) => (bind ?*pairs* (+ ?*pairs* 1)) (bind ?*sum* (+ ?*sum* ?x)))
(defrule report (declare (salience -10)) (num ?) => (printout t ?*pairs* " pairs, sum " ?*sum* crlf) (do-for-all-facts ((?f num)) TRUE (retract ?f)))
(reset)
(fill 200)
(length$ (get-fact-list))
(run)
(facts)
(agenda)
(fill 3)
(run)
