(progn 8)
