; The memory commands: mem-used and mem-requests report what was taken from
; the system, release-mem gives pooled memory back, and conserve-mem keeps
; no pretty-print forms for constructs defined while it is on.
(defglobal ?*used* = 0)
(integerp (bind ?*used* (mem-used)))
(> (mem-requests) 0)
(> (release-mem) 0)
(< (mem-used) ?*used*)
(mem-used 1)
(release-mem now)
(conserve-mem on)
(defrule quiet (a) =>)
(ppdefrule quiet)
(conserve-mem off)
(defrule shown (a) =>)
(ppdefrule shown)
(conserve-mem maybe)
(conserve-mem)
