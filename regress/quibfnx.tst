; quibfnx: instance-set queries used by the rest of the language: in a
; message handler over the instances of another class, in a deffunction
; that keeps the best instance it has seen, and in a rule's condition and
; actions, which see the instances as they are when the rule matches.
(defclass ITEM (is-a USER) (slot price) (slot kind))
(defclass SHOP (is-a USER) (slot budget))
(defmessage-handler SHOP affordable ()
   (find-all-instances ((?i ITEM)) (<= ?i:price ?self:budget)))
(definstances stock
   (pen of ITEM (price 2) (kind office))
   (book of ITEM (price 12) (kind office))
   (cake of ITEM (price 5) (kind food))
   (shop of SHOP (budget 6)))
(deffunction cheapest-of (?kind)
   (bind ?best FALSE)
   (do-for-all-instances ((?i ITEM)) (eq ?i:kind ?kind)
      (if (or (not ?best) (< ?i:price (send ?best get-price))) then (bind ?best ?i)))
   (if ?best then (instance-name ?best) else none))
(defrule over-budget
   (object (is-a SHOP) (budget ?b))
   (test (any-instancep ((?i ITEM)) (> ?i:price ?b)))
   =>
   (printout t "something costs more than " ?b ":" crlf)
   (do-for-all-instances ((?i ITEM)) (> ?i:price ?b) (printout t "  " (instance-name ?i) crlf)))
(reset)
(send [shop] affordable)
(cheapest-of office)
(cheapest-of food)
(cheapest-of toys)
(run)
(send [shop] put-budget 20)
(agenda)
(send [shop] affordable)
(send [book] put-price 30)
(run)
