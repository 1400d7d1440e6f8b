; bpgf3err: errors when generic functions are called: no method applicable
; to the arguments or to their number, call-next-method with no method
; left, call-specific-method naming a method that does not apply, and an
; argument whose class cannot be determined.
(defmethod area ((?r NUMBER)) (* ?r ?r 3))
(area 2)
(area two)
(area)
(area 1 2)
(defmethod area ((?r INTEGER)) (+ 1 (call-next-method)))
(area 2)
(area 2.5)
(defmethod last-one ((?x NUMBER)) (call-next-method))
(last-one 1)
(call-specific-method area 2 1.5)
(call-specific-method area 1 2)
(defclass THING (is-a USER))
(defmethod named ((?t THING)) yes)
(make-instance thing of THING)
(named [thing])
(named [nobody])
