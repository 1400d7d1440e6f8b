(progn 1)
