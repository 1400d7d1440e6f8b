; focusexe: the focus stack while rules fire: a rule that focuses another
; module lets that module's rules run first, pop-focus in a rule ends its
; module's turn with activations left on its agenda, and halt stops the run
; with the stack kept for the next one.
(defmodule MAIN (export deftemplate step))
(deftemplate step (slot n))
(defmodule WORK (import MAIN deftemplate step))
(defrule WORK::w1 (declare (salience 2)) (step (n ?n)) => (printout t "w1 " ?n crlf))
(defrule WORK::w2 (declare (salience 1)) (step (n ?n)) => (printout t "w2 " ?n crlf) (pop-focus))
(defrule WORK::w3 (step (n ?n)) => (printout t "w3 " ?n crlf))
(defrule MAIN::start (step (n ?n)) => (printout t "start " ?n crlf) (focus WORK) (printout t "focus is " (get-focus) crlf))
(defrule MAIN::after (declare (salience -1)) (step (n ?n)) => (printout t "after " ?n crlf) (halt))
(defrule MAIN::last (declare (salience -2)) (step (n ?n)) => (printout t "last " ?n crlf))
(reset)
(assert (step (n 1)))
(run)
(get-focus-stack)
(agenda WORK)
(run)
(get-focus-stack)
(focus WORK)
(run)
(get-focus-stack)
