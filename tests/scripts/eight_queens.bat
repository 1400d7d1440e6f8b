(load* "queens.vtx")
(reset)
(run)
?*solutions*
?*least*
(exit)
