(+ 1 2)
(batch "inner.bat")
(+ 3 4)
(exit)