(defglobal ?*g* = 1)
(bind ?*g* 2)
?*g*
(bind ?*g* a b)
?*g*
(bind ?*g*)
?*g*
(progn (bind ?*g* 5) ?*g*)
(bind ?*nope* 1)
(exit)
