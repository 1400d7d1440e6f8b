; bpgf8err: generic functions across modules: a generic exported by one
; module serves the modules that import it, a generic not exported is
; unknown there, and methods added under the qualified name join it.
(defmodule A (export defgeneric area))
(defmethod area ((?r NUMBER)) (* ?r ?r))
(defmethod hidden ((?x NUMBER)) ?x)
(defmodule B (import A defgeneric area))
(area 3)
(hidden 3)
(list-defgenerics)
(list-defgenerics *)
(defmethod A::area ((?s STRING)) (str-length ?s))
(get-current-module)
(set-current-module B)
(area "abcd")
(defgeneric-module area)
(list-defmethods A::area)
