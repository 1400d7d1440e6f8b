(exit a)
(+ 1 1)
(exit 3)
(+ 2 2)
