(load* "animal.vtx")
(reset)
(run)
yes
maybe
no
yes
(reset)
(run)
no
no
(exit)
