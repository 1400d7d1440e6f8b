(deffunction MAIN::my-even (?p0))

(deffunction my-odd (?n)
   (if (= ?n 0) then FALSE else (my-even (- ?n 1))))

(deffunction my-even (?n)
   (if (= ?n 0) then TRUE else (my-odd (- ?n 1))))
