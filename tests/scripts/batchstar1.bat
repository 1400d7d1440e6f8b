(batch* "silent.txt")
(batch* "missing.txt")
(exit)
