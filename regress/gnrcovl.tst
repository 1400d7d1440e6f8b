; Overloading system functions: a defmethod on + for strings and one on
; length$ for integers sit beside the implicit methods that keep the
; system's own functions for the arguments these accept.
(defmethod + ((?a STRING) (?b STRING)) (str-cat ?a ?b))
(+ "ab" "cd")
(+ 1 2 3)
(+ 1.5 2)
(+ "a" 1)
(list-defmethods +)
(defmethod length$ ((?n INTEGER)) (str-length (str-cat ?n)))
(length$ 12345)
(length$ (create$ a b))
(length$ "abc")
(list-defmethods length$)
(undefmethod + *)
(list-defmethods +)
(+ 1 2)
