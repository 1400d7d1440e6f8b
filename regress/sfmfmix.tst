; Single-field and multifield slots mixed in one template: patterns on both
; kinds, a single-field variable bound in one slot and found inside the
; multislot, and modify changing either kind.
(deftemplate order (slot id) (multislot items) (slot total (default 0)))
(defrule has-apple (declare (salience 3)) (order (id ?i) (items $? apple $?)) => (printout t "order " ?i " has an apple" crlf))
(defrule first-item (declare (salience 2)) (order (id ?i) (items ?first $?)) => (printout t "order " ?i " starts with " ?first crlf))
(defrule lists-its-id (declare (salience 1)) (order (id ?i) (items $? ?i $?)) => (printout t "order " ?i " lists its own id" crlf))
(reset)
(assert (order (id 7) (items pear apple 7)))
(run)
(assert (order (id 8) (items)))
(run)
(modify 2 (items 8 apple))
(run)
(modify 3 (total 10))
(run)
(facts)
