#!/usr/bin/env bash
# Rules over instances: Miss Manners with its templates turned into classes
# and its guests into a definstances (8 to 128 guests, mea strategy), each
# size run beside the fact version of the shared benchmark; and a million
# modify-instance calls on one instance matched by 20 patterns, first of a
# slot none of them tests, then of the slot all of them test. Notes give the
# firings and the check of the seating, for both versions.
set -eu
source "$BENCH_LIB"
shared=${VORTE_BENCH_DATA:-/work/shared/bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fired() { grep -o '^[0-9]* rules fired' "$1" | grep -o '^[0-9]*' || echo "?"; }

# Every seat from 1 to N is printed once by print_results, after the "done"
# line.
manners_note() {
  local n=$1 out=$2 seats
  seats=$(sed -n '/Yes, we are done!!/,$p' "$out" | grep -E '^n[0-9]+ [0-9]+$' | awk '{print $2}' | sort -n | uniq | wc -l)
  if [ "$seats" -eq "$n" ] && [ "$(grep -c '^n[0-9]* [0-9]*$' "$out")" -eq "$n" ]; then
    echo "$(fired "$out") firings, all $n guests seated"
  else
    echo "$(fired "$out") firings, WRONG: $seats of $n seats"
  fi
}

# The rules of the shared manners.vtx over classes: a pattern on a template
# becomes one on its class, assert becomes make-instance, modify
# modify-instance and retract unmake-instance; the slot "name", which every
# instance has already, is called "who".
cat > "$work/manners-objects.vtx" <<'EOF'
(defclass guest (is-a USER) (slot who) (slot sex) (slot hobby))
(defclass last_seat (is-a USER) (slot seat))
(defclass seating (is-a USER) (slot seat1) (slot name1) (slot name2) (slot seat2)
                                (slot id) (slot pid) (slot path_done))
(defclass context (is-a USER) (slot state))
(defclass path (is-a USER) (slot id) (slot who) (slot seat))
(defclass chosen (is-a USER) (slot id) (slot who) (slot hobby))
(defclass count (is-a USER) (slot c))

(defrule assign_first_seat
  ?f1 <- (object (is-a context) (state start))
  (object (is-a guest) (who ?n))
  ?f3 <- (object (is-a count) (c ?c))
  =>
  (make-instance of seating (seat1 1) (name1 ?n) (name2 ?n) (seat2 1) (id ?c) (pid 0) (path_done yes))
  (make-instance of path (id ?c) (who ?n) (seat 1))
  (modify-instance ?f3 (c (+ ?c 1)))
  (printout t "seat 1 " ?n " " ?n " 1 " ?c " 0 1" crlf)
  (modify-instance ?f1 (state assign_seats)))

(defrule find_seating
  ?f1 <- (object (is-a context) (state assign_seats))
  (object (is-a seating) (seat1 ?seat1) (seat2 ?seat2) (name2 ?n2) (id ?id) (pid ?pid) (path_done yes))
  (object (is-a guest) (who ?n2) (sex ?s1) (hobby ?h1))
  (object (is-a guest) (who ?g2) (sex ~?s1) (hobby ?h1))
  ?f5 <- (object (is-a count) (c ?c))
  (not (object (is-a path) (id ?id) (who ?g2)))
  (not (object (is-a chosen) (id ?id) (who ?g2) (hobby ?h1)))
  =>
  (make-instance of seating (seat1 ?seat2) (name1 ?n2) (name2 ?g2) (seat2 (+ ?seat2 1))
                 (id ?c) (pid ?id) (path_done no))
  (make-instance of path (id ?c) (who ?g2) (seat (+ ?seat2 1)))
  (make-instance of chosen (id ?id) (who ?g2) (hobby ?h1))
  (modify-instance ?f5 (c (+ ?c 1)))
  (printout t "seat " ?seat2 " " ?n2 " " ?g2 crlf)
  (modify-instance ?f1 (state make_path)))

(defrule make_path
  (object (is-a context) (state make_path))
  (object (is-a seating) (id ?id) (pid ?pid) (path_done no))
  (object (is-a path) (id ?pid) (who ?n1) (seat ?s))
  (not (object (is-a path) (id ?id) (who ?n1)))
  =>
  (make-instance of path (id ?id) (who ?n1) (seat ?s)))

(defrule path_done
  ?f1 <- (object (is-a context) (state make_path))
  ?f2 <- (object (is-a seating) (path_done no))
  =>
  (modify-instance ?f2 (path_done yes))
  (modify-instance ?f1 (state check_done)))

(defrule are_we_done
  ?f1 <- (object (is-a context) (state check_done))
  (object (is-a last_seat) (seat ?l_seat))
  (object (is-a seating) (seat2 ?l_seat))
  =>
  (printout t crlf "Yes, we are done!!" crlf)
  (modify-instance ?f1 (state print_results)))

(defrule continue
  ?f1 <- (object (is-a context) (state check_done))
  =>
  (modify-instance ?f1 (state assign_seats)))

(defrule print_results
  (object (is-a context) (state print_results))
  (object (is-a seating) (id ?id) (seat2 ?s2))
  (object (is-a last_seat) (seat ?s2))
  ?f4 <- (object (is-a path) (id ?id) (who ?n) (seat ?s))
  =>
  (unmake-instance ?f4)
  (printout t ?n " " ?s crlf))

(defrule all_done
  (object (is-a context) (state print_results))
  =>
  (halt))
EOF

for n in 8 16 32 64 128; do
  dir=$work/manners$n
  mkdir -p "$dir"
  cp "$shared/manners/manners.vtx" "$shared/manners/data$n.vtx" "$work/manners-objects.vtx" "$dir/"
  # The guests as instances: the deffacts becomes a definstances of
  # unnamed instances.
  sed -e 's/^(deffacts /(definstances /' -e 's/(name /(who /' \
      -e 's/^\( *\)(\(guest\|last_seat\|context\|count\) /\1(of \2 /' \
      "$shared/manners/data$n.vtx" > "$dir/data$n-objects.vtx"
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
