(defmodule A (export defglobal ?ALL))
(defglobal A ?*x* = 1 ?*shared* = a)
(defmodule B (import A defglobal ?ALL) (export defglobal y))
(defglobal ?*y* = (+ ?*x* 1))
?*x*
?*y*
(defglobal-module x)
(defglobal ?*x* = 2)
(bind ?*x* 10)
(set-current-module A)
?*x*
?*y*
(defmodule C (import B defglobal y))
?*y*
?*x*
(show-defglobals *)
(list-defglobals *)
(get-defglobal-list *)
(reset)
(get-current-module)
(show-defglobals *)
(ppdefglobal B::y)
(exit)
