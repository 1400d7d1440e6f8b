; misclns1: comments and layout: comments inside constructs and between
; commands, a construct spread over lines and tabs, and strings that hold
; semicolons, parentheses and line ends.
(deffunction twice ; the name comes first
   (?x) ; then the parameters
   ; and the body
   (* ?x	2))
(twice 4)
; a comment between two commands
(ppdeffunction twice)
(str-length "a;b(c)")
(printout t "first; not a comment" crlf "(second)" crlf)
"a string
over two lines"
(+ 1	2 ; three
)
