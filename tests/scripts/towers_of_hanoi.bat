(load* "hanoi.vtx")
(reset)
(goal 3 a c b)
(run)
(facts)
(goal 4 left right middle)
(run)
?*goals*
(exit)
