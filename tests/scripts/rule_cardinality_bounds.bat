; Segments of a multifield slot whose maximum cardinality is the largest
; integers: their summed bounds do not wrap, so the rules stay matchable.
(deftemplate big (multislot x (cardinality 0 2147483646)))
(defrule two-segments (big (x $?a $?b)) =>)
(defrule three-segments (big (x $?a ? $?b $?c)) =>)
(defrule bound-twice (big (x $?a)) (big (x $?a $?a)) =>)
(list-defrules)
(exit)
