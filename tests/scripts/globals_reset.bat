(defglobal ?*x* = 1 ?*y* = (+ ?*x* 10))
(get-reset-globals)
(bind ?*x* 5)
(set-reset-globals FALSE)
(get-reset-globals)
(reset)
?*x*
(bind ?*x*)
?*x*
(bind ?*x* 7)
(set-reset-globals 0)
(get-reset-globals)
(reset)
?*x*
?*y*
(set-reset-globals)
(set-reset-globals TRUE)
(defglobal ?*a* = 1 ?*b* = ?*a*)
(bind ?*b* 3)
(undefglobal a)
(reset)
?*b*
?*x*
(exit)
