(read)
   
abc def
(readline)
some line of text
(readline)

(read-number)
42
(read-number)
4.5e1
(read-number)
12abc
(read t)
"quoted" rest
(get-char)
Z
(read)
