(defglobal ?*a* = 1 ?*b* = (+ ?*a* 1))
?*a*
?*b*
(ppdefglobal a)
(ppdefglobal b)
(defglobal MAIN ?*s* = "text" ?*f* = 2.5)
(ppdefglobal s)
(ppdefglobal f)
?*s*
(defglobal)
(defglobal ?*a* = 10)
?*a*
?*b*
(ppdefglobal a)
(defglobal ?*x* 3)
(defglobal ?*y* = 4 z)
?*y*
(defglobal FOO ?*x* = 3)
(defglobal A::B ?*x* = 3)
(defglobal ?*x* = (bogus))
(defglobal ?*x* = ?*nope*)
?*x*
(bind ?*y* a b)
(defglobal ?*w* = $?*y*)
?*w*
(ppdefglobal w)
(list-defglobals)
