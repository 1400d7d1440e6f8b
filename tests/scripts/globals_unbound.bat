?*nope*
(progn ?*nope*)
(bind ?*nope* 1)
(check-syntax "(defglobal ?*cs* = (+ 1 2))")
?*cs*
