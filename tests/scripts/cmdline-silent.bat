abc
)
(progn 7)
