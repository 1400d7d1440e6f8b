(defglobal ?*call* = (check-syntax "(+ 1 (bind ?z 2))"))
(defglobal ?*construct* = (check-syntax "(deffunction f () 1)"))
(deftemplate t (slot s (default (check-syntax "(* 3 4) 5"))))
(ppdefglobal call)
(ppdefglobal construct)
?*call*
?*construct*
(ppdeftemplate t)
(assert (t))
(facts)
(list-deffunctions)
(check-syntax "(deffunction f () 1)")
