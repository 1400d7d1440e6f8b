; A first session: a template, facts defined for every reset, a rule that
; fires once for each fact it matches, and the agenda before and after.
(deftemplate animal (slot name) (slot sound))
(deffacts farm
   (animal (name duck) (sound quack))
   (animal (name cow) (sound moo)))
(defrule speak
   (animal (name ?n) (sound ?s))
   =>
   (printout t "The " ?n " says " ?s "." crlf))
(reset)
(facts)
(agenda)
(run)
(agenda)
(assert (animal (name cat) (sound meow)))
(run)
(facts)
