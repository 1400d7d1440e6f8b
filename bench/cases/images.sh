#!/usr/bin/env bash
# Binary images against source: the time to bring a program in by bload
# from its image and by load* from its text, each followed by nothing else,
# for WaltzDB (34 rules, data set 16: 1288 lines) and 10,000 generated
# rules; the note gives the image's size and what was loaded.
set -eu
source "$BENCH_LIB"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rules_loaded() { grep -o '^[0-9]* rules, [0-9]* facts$' "$1" || echo "WRONG: nothing loaded"; }

count='(printout t (length$ (get-defrule-list *)) " rules, " (progn (reset) (length$ (get-fact-list))) " facts" crlf)'

dir=$work/waltzdb
mkdir -p "$dir"
cp "$BENCH_DATA/waltzdb/waltzdb.vtx" "$BENCH_DATA/waltzdb/data16.vtx" "$dir/"
compare_loads waltzdb16 "$dir" "$count" rules_loaded waltzdb.vtx data16.vtx

dir=$work/rules10k
mkdir -p "$dir"
{
  echo "(deftemplate item (slot kind) (slot size))"
  echo "(deftemplate order (slot item) (slot size))"
  for i in $(seq 1 10000); do
    echo "(defrule r$i (item (kind k$((i % 97))) (size ?s&:(> ?s $i))) (order (item k$((i % 89))) (size ?s)) => (printout t r$i crlf))"
  done
} > "$dir/rules.vtx"
compare_loads rules10k "$dir" "$count" rules_loaded rules.vtx
