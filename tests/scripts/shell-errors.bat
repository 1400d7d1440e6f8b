)
?x
(1 2)
(nosuch)
(defmodule)
(progn ?y)
(progn (bind ?z 6) ?z)
(progn ?z)
