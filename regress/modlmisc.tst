; modlmisc: module-qualified names in commands: a deffunction called by
; its imported name (a call may not name a module), construct commands
; given A::name from another module, and an unqualified name that only
; the current module and its imports are searched for.
(defmodule A (export deffunction ?ALL))
(deffunction A::twice (?x) (* 2 ?x))
(defrule A::r (go) =>)
(defmodule B (import A deffunction ?ALL))
(twice 3)
(A::twice 4)
(ppdeffunction A::twice)
(ppdefrule A::r)
(list-defrules A)
(list-defrules)
(defrule-module r)
(defrule-module A::r)
(deffunction-module twice)
(undefrule A::r)
(list-defrules A)
(get-current-module)
