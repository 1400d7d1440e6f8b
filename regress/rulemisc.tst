; rulemisc: assorted rule behaviours: a rule with a comment and no actions
; of its own still fires, its printed form keeps the comment; a fact bound
; on the left-hand side stays printable after the rule has retracted it;
; and a run given a limit stops after that many firings.
(defrule quiet "does nothing" (a ?x) =>)
(ppdefrule quiet)
(defrule consume ?f <- (b ?x) => (retract ?f) (printout t "retracted " ?f " holding " ?x crlf) (printout t "still a fact: " (fact-existp ?f) crlf))
(reset)
(assert (a 1) (b 2))
(watch rules)
(run)
(unwatch rules)
(assert (a 3) (b 4) (b 5))
(run 2)
(agenda)
(run)
(facts)
