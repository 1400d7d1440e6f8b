#!/usr/bin/env bash
# Rules over instances: Miss Manners with its templates turned into classes
# and its guests into a definstances (8 to 128 guests, mea strategy), each
# size run beside the fact version of the shared benchmark; and a million
# modify-instance calls on one instance matched by 20 patterns, first of a
# slot none of them tests, then of the slot all of them test. Notes give the
# firings and the check of the seating, for both versions.
set -eu
source "$BENCH_LIB"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for n in 8 16 32 64 128; do
  dir=$work/manners$n
  mkdir -p "$dir"
  cp "$BENCH_DATA/manners/manners.vtx" "$BENCH_DATA/manners/data$n.vtx" "$dir/"
  manners_objects "$n" "$dir"
  printf '(unwatch compilations)\n(watch statistics)\n(set-strategy mea)\n(load* manners.vtx)\n(load* data%s.vtx)\n(reset)\n(run)\n(exit)\n' "$n" > "$dir/facts.bat"
  printf '(unwatch compilations)\n(watch statistics)\n(set-strategy mea)\n(load* manners-objects.vtx)\n(load* data%s-objects.vtx)\n(reset)\n(run)\n(exit)\n' "$n" > "$dir/objects.bat"
  measure "manners facts" "$n" "$dir" facts.bat "manners_note $n"
  measure "manners instances" "$n" "$dir" objects.bat "manners_note $n"
done

# Twenty patterns test the slot "tested", none the slot "untested"; the
# instance matches one of them at a time.
dir=$work/modify
mkdir -p "$dir"
{
  echo "(defclass thing (is-a USER) (slot tested) (slot untested) (slot other))"
  for i in $(seq 1 20); do
    echo "(defrule r$i (object (is-a thing) (tested $i) (other ?o)) =>)"
  done
} > "$dir/rules.vtx"
modify_note() { grep -o 'For a total of [0-9]* activations*' "$1" | sed 's/For a total of //' || echo "WRONG: no agenda"; }
cat > "$dir/untested.bat" <<'EOF'
(unwatch compilations)
(load* rules.vtx)
(make-instance t of thing (tested 1))
(loop-for-count (?i 1 1000000) (modify-instance [t] (untested ?i)))
(agenda)
(exit)
EOF
cat > "$dir/tested.bat" <<'EOF'
(unwatch compilations)
(load* rules.vtx)
(make-instance t of thing (tested 1))
(loop-for-count (?i 1 1000000) (modify-instance [t] (tested (+ 1 (mod ?i 20)))))
(agenda)
(exit)
EOF
measure "modify untested slot" 1000000 "$dir" untested.bat modify_note
measure "modify tested slot" 1000000 "$dir" tested.bat modify_note
