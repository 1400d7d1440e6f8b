(progn 2)
