(options)
(options 1)
(exit)
