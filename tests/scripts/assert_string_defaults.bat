(deftemplate linked (slot to (type FACT-ADDRESS)) (slot label))
(assert-string "(linked (label one))")
(assert-string "(linked (label ?x))")
(facts)
