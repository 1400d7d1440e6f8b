; misclns2: one name for several kinds of construct: a deftemplate, a
; deffunction, a defglobal, a defrule and a class named alike live side by
; side, while a defgeneric may not take the name of a deffunction.
(deftemplate thing (slot a))
(deffunction thing () "function")
(defglobal ?*thing* = "global")
(defclass thing (is-a USER))
(defrule thing (thing (a ?x)) => (printout t (thing) " " ?*thing* " " ?x crlf))
(assert (thing (a 1)))
(make-instance thing of thing)
(run)
(defgeneric thing)
(list-deftemplates)
(list-deffunctions)
(list-defrules)
(list-defglobals)
(instances)
