#!/usr/bin/env bash
# Object system: instances made and deleted one after another, through the
# make-instance call and the "delete" message.
set -eu
source "$BENCH_LIB"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The note checks that no instance is left and that the last one made was
# the millionth.
instances_note() {
  if grep -q "For a total of" "$1"; then echo "instances left over"
  else echo "last $(tail -n 1 "$1")"; fi
}

cat > "$dir/make-delete-named.bat" <<'BATCH'
(defclass A (is-a USER) (slot a (default 1)) (slot b (default 2)) (slot c (default 3)))
(loop-for-count 1000000 (send (make-instance i of A) delete))
(instances)
(printout t (make-instance i of A) crlf)
(exit)
BATCH
measure "make+delete, named" 1000000 "$dir" make-delete-named.bat instances_note

cat > "$dir/make-delete-gensym.bat" <<'BATCH'
(defclass A (is-a USER) (slot a (default 1)) (slot b (default 2)) (slot c (default 3)))
(loop-for-count 1000000 (send (make-instance of A) delete))
(instances)
(printout t (make-instance of A) crlf)
(exit)
BATCH
measure "make+delete, generated name" 1000000 "$dir" make-delete-gensym.bat instances_note

# A message to a handler that reads and writes a slot of its instance
# through slot references, sent a million times to an instance address.
cat > "$dir/send-slot.bat" <<'BATCH'
(defclass COUNTER (is-a USER) (slot n (default 0)))
(defmessage-handler COUNTER bump () (bind ?self:n (+ ?self:n 1)))
(deffunction bump-times (?i ?times) (loop-for-count ?times (send ?i bump)))
(bump-times (instance-address (make-instance c of COUNTER)) 1000000)
(printout t "n = " (send [c] get-n) crlf)
(exit)
BATCH
last_line() { tail -n 1 "$1"; }
measure "send, slot read and write" 1000000 "$dir" send-slot.bat last_line
