(progn (bind ?qqzz 1) (build "(defglobal ?*g* = ?qqzz)"))
(progn (bind ?qqzz 5) (reset))
?*g*
(clear)
(defglobal ?*h* = (progn (bind ?w 0) (while (< ?w 3) (bind ?w (+ ?w 1))) ?w))
?*h*
(bsave "vars.bin")
(clear)
(bload "vars.bin")
?*h*
(exit)
