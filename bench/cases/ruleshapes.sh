#!/usr/bin/env bash
# Loading rule programs of the shapes real ones have, each at two sizes ten
# times apart, to show how the cost grows with the rules already loaded:
# rules that share their first one, two or three patterns, then one of
# their own; rules that test a constant of their own in one slot (or two)
# of one template, or a test expression of their own on one slot; rules
# whose second pattern's join test is their own; rules of 20 patterns
# joined on a chain of variables, each with a constant of its own in its
# first pattern; rules whose first 20 such patterns are the same for all;
# rules in modules of their own over templates imported from MAIN. Then,
# with rules that share their first pattern or test a constant each: the
# same loaded while 3,000 facts of the templates exist (each new rule is
# primed from them), each rule deleted by undefrule one by one, all of
# them by a clear, and the program brought in by bload from its image.
# The note checks the count of rules that the run printed last.
set -eu
source "$BENCH_LIB"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# rule_text SHAPE I: the I-th rule of a shape.
rule_text() {
  local i=$2 j pats
  case $1 in
    share1) echo "(defrule r$i (phase ?p) (item ?p k$i) =>)" ;;
    share2) echo "(defrule r$i (phase ?p) (task ?t ?p) (item ?t k$i) =>)" ;;
    share3) echo "(defrule r$i (phase ?p) (task ?t ?p) (step ?s ?t) (item ?s k$i) =>)" ;;
    const1) echo "(defrule r$i (p (x $i)) =>)" ;;
    const2) echo "(defrule r$i (p (x $i) (y $i)) =>)" ;;
    tests) echo "(defrule r$i (p (x ?x&:(> ?x $i))) =>)" ;;
    jointests) echo "(defrule r$i (p (x ?x)) (p (y ?y&:(< ?y (+ ?x $i)))) =>)" ;;
    chain20)
      pats="(c k$i ?a0)"
      for ((j = 0; j < 19; j++)); do pats="$pats (c ?a$j ?a$((j + 1)))"; done
      echo "(defrule r$i $pats =>)" ;;
    prefix20)
      pats=""
      for ((j = 0; j < 20; j++)); do pats="$pats (c ?a$j ?a$((j + 1)))"; done
      echo "(defrule r$i$pats (d ?a20 k$i) =>)" ;;
    modules)
      echo "(defmodule M$i (import MAIN ?ALL))"
      echo "(defrule M$i::r$i (phase (p ?p)) (task (p ?p) (k $i)) =>)" ;;
  esac
}

# program SHAPE N FILE: the templates the shape uses and its N rules.
program() {
  local shape=$1 n=$2 i
  {
    case $shape in
      const1|const2|tests|jointests) echo "(deftemplate p (slot x) (slot y))" ;;
      modules) echo "(deftemplate phase (slot p))"
               echo "(deftemplate task (slot p) (slot k))"
               echo "(defmodule MAIN (export ?ALL))" ;;
    esac
    for ((i = 0; i < n; i++)); do rule_text "$shape" "$i"; done
  } > "$3"
}

rule_count() { echo "$(grep -o '^[0-9]* rules$' "$1" || echo "no count")"; }

# run_case NAME SIZE BODY: a batch of BODY's commands, then the count of
# rules left.
run_case() {
  local name=$1 size=$2 body=$3
  printf '(unwatch compilations)\n%b(printout t (length$ (get-defrule-list *)) " rules" crlf)\n(exit)\n' \
    "$body" > "$work/$name-$size.bat"
  measure "$name" "$size" "$work" "$name-$size.bat" rule_count
  rm -f "$BENCH_OUT"
}

for shape in share1 share2 share3 const1 const2 tests jointests chain20 prefix20 modules; do
  for n in 1000 10000; do
    program "$shape" "$n" "$work/$shape-$n.vtx"
    run_case "load-$shape" "$n" "(load* $shape-$n.vtx)\n"
  done
done

facts='(deftemplate p (slot x) (slot y))\n(loop-for-count (?i 3000) (assert (phase ?i)) (assert (task ?i ?i)) (assert (p (x ?i) (y ?i))))\n'
for shape in share1 const1; do
  for n in 100 1000; do
    program "$shape" "$n" "$work/primed-$shape-$n.vtx"
    sed -i '/^(deftemplate p /d' "$work/primed-$shape-$n.vtx"
    run_case "primed-$shape" "$n" "$facts(load* primed-$shape-$n.vtx)\n"
  done
  for n in 1000 10000; do
    run_case "undefrule-$shape" "$n" \
      "(load* $shape-$n.vtx)\n(loop-for-count (?i 0 $((n - 1))) (undefrule (sym-cat r ?i)))\n"
    run_case "clear-$shape" "$n" "(load* $shape-$n.vtx)\n(clear)\n"
    printf '(unwatch compilations)\n(load* %s-%s.vtx)\n(bsave %s-%s.bin)\n(exit)\n' "$shape" "$n" "$shape" "$n" \
      > "$work/save.bat"
    (cd "$work" && "$VORTE" -f2 save.bat > /dev/null 2>&1)
    run_case "bload-$shape" "$n" "(bload $shape-$n.bin)\n"
  done
done
