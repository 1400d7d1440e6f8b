(exit)
(progn 2)
