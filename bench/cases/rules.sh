#!/usr/bin/env bash
# The rule engine: Miss Manners (8 to 128 guests, mea strategy) and WaltzDB
# (data sets 4 to 16), each run from a directory of its own with its files
# copied in; a million facts asserted by a loop, each firing one trivial
# rule, with the peak memory a fact; and loading 10,000 generated rules.
# Notes give the rule firings (from the statistics line) and the check of
# the answer.
set -eu
source "$BENCH_LIB"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every junction but the two boundary ones is visited once; data16 has the
# counts its description gives.
waltz_note() {
  local n=$1 out=$2 v3 v2 verdict=ok
  v3=$(grep -c '^stage visiting_3j$' "$out" || true)
  v2=$(grep -c '^stage visiting_2j$' "$out" || true)
  grep -q '^waltzdb finished: every junction visited and checked$' "$out" || verdict=WRONG
  if [ "$n" = 16 ] && { [ "$v3" != 535 ] || [ "$v2" != 483 ]; }; then verdict=WRONG; fi
  echo "$(fired "$out") firings, $v3 visiting_3j, $v2 visiting_2j: $verdict"
}

for n in 8 16 32 64 128; do
  dir=$work/manners$n
  mkdir -p "$dir"
  cp "$BENCH_DATA/manners/manners.vtx" "$BENCH_DATA/manners/data$n.vtx" "$dir/"
  printf '(unwatch compilations)\n(watch statistics)\n(set-strategy mea)\n(load* manners.vtx)\n(load* data%s.vtx)\n(reset)\n(run)\n(exit)\n' "$n" > "$dir/run.bat"
  measure manners "$n" "$dir" run.bat "manners_note $n"
done

for n in 4 8 12 16; do
  dir=$work/waltzdb$n
  mkdir -p "$dir"
  cp "$BENCH_DATA/waltzdb/waltzdb.vtx" "$BENCH_DATA/waltzdb/data$n.vtx" "$dir/"
  printf '(unwatch compilations)\n(watch statistics)\n(load* waltzdb.vtx)\n(load* data%s.vtx)\n(reset)\n(run)\n(exit)\n' "$n" > "$dir/run.bat"
  measure waltzdb "$n" "$dir" run.bat "waltz_note $n"
done

dir=$work/million
mkdir -p "$dir"
cat > "$dir/run.bat" <<'EOF'
(unwatch compilations)
(watch statistics)
(deftemplate n (slot v))
(defrule trivial (n (v ?v)) =>)
(reset)
(loop-for-count (?i 1 1000000) (assert (n (v ?i))))
(run)
(exit)
EOF
printf '(exit)\n' > "$dir/empty.bat"
baseline_kib=$(peak_kib "$dir" empty.bat)
# Called by measure, whose peak figure ($kib) it reads: the bytes a fact
# above an empty run, with its rule match and activation.
million_note() { echo "$(fired "$1") firings, $(( (kib - baseline_kib) * 1024 / 1000000 )) bytes a fact"; }
measure million-facts 1000000 "$dir" run.bat million_note

dir=$work/rules10k
mkdir -p "$dir"
for i in $(seq 1 10000); do
  echo "(defrule r$i (item (kind k$((i % 97))) (size ?s&:(> ?s $i))) (order (item k$((i % 89))) (size ?s)) => (printout t r$i crlf))"
done > "$dir/rules.vtx"
printf '(unwatch compilations)\n(deftemplate item (slot kind) (slot size))\n(deftemplate order (slot item) (slot size))\n(load* rules.vtx)\n(printout t (length$ (get-defrule-list)) " rules" crlf)\n(exit)\n' > "$dir/run.bat"
rules_note() { grep -o '^[0-9]* rules$' "$1" || echo "WRONG: no count"; }
measure load-rules 10000 "$dir" run.bat rules_note
