; misclns4: a rule base that extends itself while it runs: an action builds
; a template and a rule from text made at run time; the new rule is primed
; from the facts already there and fires in the same run, and the new
; template takes a fact asserted from text.
(defrule grow
   (make-rule ?name ?relation)
   =>
   (build (str-cat "(defrule " ?name " (" ?relation " ?x) => (printout t \"" ?name " saw \" ?x crlf))"))
   (printout t "built " ?name crlf))
(defrule shape
   (make-template ?name ?slot)
   =>
   (build (str-cat "(deftemplate " ?name " (slot " ?slot "))"))
   (assert-string (str-cat "(" ?name " (" ?slot " round))")))
(reset)
(assert (colour red) (colour blue))
(assert (make-rule see-colour colour))
(run)
(list-defrules)
(assert (make-template form kind))
(run)
(facts)
(ppdeftemplate form)
