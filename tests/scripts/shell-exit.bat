(progn 1)
(exit 3)
(progn 2)
