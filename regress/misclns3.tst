; misclns3: reset brings back the starting state: the facts of deffacts,
; the instances of definstances and the values of defglobals come back,
; what was added since is gone, fact indices start again, and the agenda
; is made afresh from what reset creates.
(deftemplate item (slot n))
(deffacts start (item (n 1)))
(defclass BOX (is-a USER) (slot n))
(definstances boxes (b1 of BOX (n 1)))
(defglobal ?*count* = 0)
(defrule count-items (declare (salience 1)) (item (n ?n)) => (bind ?*count* (+ ?*count* 1)))
(defrule count-boxes (object (is-a BOX) (n ?n)) => (bind ?*count* (+ ?*count* 10)))
(reset)
(agenda)
(run)
?*count*
(assert (item (n 2)))
(make-instance b2 of BOX (n 2))
(run)
?*count*
(facts)
(instances)
(reset)
?*count*
(facts)
(instances)
(agenda)
(run)
?*count*
