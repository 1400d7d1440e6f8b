(defglobal ?*a* = 1)
(defglobal ?*b* = (progn (bind ?*a* 5) 2))
?*a*
?*b*
(undefglobal a)
(undefglobal *)
(list-defglobals)
(undefglobal a)
(defglobal ?*a* = 1 ?*c* = (progn (bind ?*a* 6) 3))
(undefglobal a)
(bind ?*a* 0)
(reset)
?*a*
(clear)
(list-defglobals)
(exit)
