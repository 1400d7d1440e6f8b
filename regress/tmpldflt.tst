; Template slot defaults: values derived from a slot's constraints when no
; default is given, a default given as constants, a dynamic default that is
; evaluated at each assert but not by modify, and multislot defaults.
(defglobal ?*n* = 0)
(deftemplate t
   (slot plain)
   (slot number (type INTEGER))
   (slot bounded (type INTEGER) (range 3 9))
   (slot choice (allowed-symbols low high))
   (slot ranged (type FLOAT) (range 2.5 10.0))
   (slot text (type STRING))
   (slot given (default 7))
   (slot stamp (default-dynamic (bind ?*n* (+ ?*n* 1))))
   (multislot many (default a b))
   (multislot empty)
   (multislot least (type SYMBOL) (cardinality 2 4)))
(assert (t))
(assert (t (number 5)))
(modify 1 (plain x))
(duplicate 2 (given 8))
(facts)
?*n*
(deftemplate-slot-default-value t ranged)
(deftemplate-slot-default-value t least)
