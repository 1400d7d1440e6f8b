abc def
"a string" b
12
1.5
[inst]

(progn 1) (progn 2)
(progn
1
2)
(progn "a)"
3)
(progn ; a comment )
4)
(progn 5) ; a trailing comment
