; quibcmd: instance-set queries whose actions change the instances they
; find while a rule watches them: each change reaches the rule at once,
; and inside object-pattern-match-delay the changes of each instance
; reach it together when the delay ends.
(defclass ITEM (is-a USER) (slot price))
(defrule expensive (object (is-a ITEM) (name ?n) (price ?p&:(> ?p 10))) => (printout t (instance-name-to-symbol ?n) " costs " ?p crlf))
(make-instance a of ITEM (price 4))
(make-instance b of ITEM (price 8))
(do-for-all-instances ((?i ITEM)) TRUE (send ?i put-price (* ?i:price 3)))
(agenda)
(run)
(watch activations)
(do-for-all-instances ((?i ITEM)) TRUE (send ?i put-price 50) (send ?i put-price 5))
(object-pattern-match-delay (do-for-all-instances ((?i ITEM)) TRUE (send ?i put-price 60) (send ?i put-price 6)))
(object-pattern-match-delay (do-for-all-instances ((?i ITEM)) (eq ?i [b]) (send ?i put-price 70)))
(unwatch activations)
(find-all-instances ((?i ITEM)) (< ?i:price 10))
(run)
