; Patterns added by the rule compiler: a rule that begins with a not, with a
; test or with no condition at all gets the initial fact as its first
; pattern, so it is activated by reset.
(defrule nothing (declare (salience 3)) => (printout t "nothing" crlf))
(defrule no-a (declare (salience 2)) (not (a)) => (printout t "no a" crlf))
(defrule tested (declare (salience 1)) (test (> 2 1)) => (printout t "test passed" crlf))
(agenda)
(reset)
(agenda)
(assert (a))
(agenda)
(run)
(retract 1)
(agenda)
(ppdefrule nothing)
(ppdefrule no-a)
