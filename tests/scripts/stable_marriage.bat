(load* "marriage.vtx")
(reset)
(run)
(couples)
?*proposals*
(set-strategy breadth)
(reset)
(bind ?*proposals* 0)
(run)
(couples)
?*proposals*
(exit)
