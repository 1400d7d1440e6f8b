(defclass A (is-a USER))
(defmessage-handler A foo () 1)
(defmessage-handler A foo () 2)
(defmessage-handler A foo before "doc" () 0)
