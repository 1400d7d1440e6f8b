#!/usr/bin/env bash
# Binary images against source: the time to bring a program in by bload
# from its image and by load* from its text, each followed by nothing else,
# for WaltzDB (34 rules, data set 16: 1288 lines) and 10,000 generated
# rules; the note gives the image's size and what was loaded.
set -eu
source "$BENCH_LIB"
shared=${VORTE_BENCH_DATA:-/work/shared/bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rules_loaded() { grep -o '^[0-9]* rules, [0-9]* facts$' "$1" || echo "WRONG: nothing loaded"; }

# Writes the image of the program the files hold and the two batch files
# that load it, then measures both.
compare() {
  local name=$1 dir=$2; shift 2
  local loads="" file
  for file in "$@"; do loads="$loads(load* $file)\n"; done
  printf "(unwatch compilations)\n$loads(bsave image.bin)\n(exit)\n" > "$dir/save.bat"
  (cd "$dir" && "$VORTE" -f2 save.bat > /dev/null 2>&1)
  local count='(printout t (length$ (get-defrule-list *)) " rules, " (progn (reset) (length$ (get-fact-list))) " facts" crlf)\n'
  printf "(unwatch compilations)\n$loads$count(exit)\n" > "$dir/source.bat"
  printf "(bload image.bin)\n$count(exit)\n" > "$dir/image.bat"
  local size
  size=$(stat -c %s "$dir/image.bin")
  measure "$name-load" "$size" "$dir" source.bat rules_loaded
  measure "$name-bload" "$size" "$dir" image.bat rules_loaded
}

dir=$work/waltzdb
mkdir -p "$dir"
cp "$shared/waltzdb/waltzdb.vtx" "$shared/waltzdb/data16.vtx" "$dir/"
compare waltzdb16 "$dir" waltzdb.vtx data16.vtx

dir=$work/rules10k
mkdir -p "$dir"
{
  echo "(deftemplate item (slot kind) (slot size))"
  echo "(deftemplate order (slot item) (slot size))"
  for i in $(seq 1 10000); do
    echo "(defrule r$i (item (kind k$((i % 97))) (size ?s&:(> ?s $i))) (order (item k$((i % 89))) (size ?s)) => (printout t r$i crlf))"
  done
} > "$dir/rules.vtx"
compare rules10k "$dir" rules.vtx
