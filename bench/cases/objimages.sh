#!/usr/bin/env bash
# Binary images of object programs against their source: the time to bring
# a program in by bload from its image and by load* from its text, then
# reset (which makes the definstances' instances), for Miss Manners over
# instances (128 guests) and for 1,000 classes of 10 slots and 5 message
# handlers each; the note gives what was loaded.
set -eu
source "$BENCH_LIB"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

objects_loaded() {
  grep -o '^[0-9]* classes, [0-9]* handlers, [0-9]* rules, [0-9]* instances$' "$1" || echo "WRONG: nothing loaded"
}

# Classes, message handlers (slot accessors included) and rules of every
# module; instances after a reset.
count='(progn (bind ?h 0) (progn$ (?c (get-defclass-list *)) (bind ?h (+ ?h (div (length$ (get-defmessage-handler-list ?c)) 3)))) (printout t (length$ (get-defclass-list *)) " classes, " ?h " handlers, " (length$ (get-defrule-list *)) " rules, " (progn (reset) (length$ (find-all-instances ((?i USER)) TRUE))) " instances" crlf))'

dir=$work/manners
mkdir -p "$dir"
manners_objects 128 "$dir"
compare_loads manners128-instances "$dir" "$count" objects_loaded manners-objects.vtx data128-objects.vtx

dir=$work/classes
mkdir -p "$dir"
{
  for i in $(seq 1 1000); do
    echo "(defclass c$i (is-a USER) $(for s in $(seq 1 10); do printf '(slot s%d (default %d)) ' "$s" "$s"; done))"
    for h in $(seq 1 5); do
      echo "(defmessage-handler c$i h$h (?x) (+ ?self:s$h ?x))"
    done
  done
} > "$dir/classes.vtx"
compare_loads classes1000 "$dir" "$count" objects_loaded classes.vtx
