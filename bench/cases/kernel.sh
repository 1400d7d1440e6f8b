# Kernel input and list editing. Reading one long command at the prompt: a
# string of N characters typed as one command (read from a batch file by the
# command loop, character by character, as if typed); the note checks the
# length that str-length answers. Peak memory of delete-member$ and
# replace-member$ over a list of 20480 items, half of them matches; the
# note gives the memory above a run that only builds the list, and the
# length of the result.
. "$BENCH_LIB"
dir=$(mktemp -d)

for n in 300000 3000000; do
  { printf '(str-length "'; head -c "$n" /dev/zero | tr '\0' 'a'; printf '")\n(exit)\n'; } > "$dir/long$n.bat"
  printf '(batch "long%s.bat")\n' "$n" > "$dir/read$n.bat"
done

# Answers whether the command was read whole.
read_whole() {
  local length
  length=$(grep -o '^[0-9][0-9]*$' "$1" | tail -1)
  if [ "$length" = "$size" ]; then echo "read whole"; else echo "answer ${length:-none}, expected $size"; fi
}

for size in 300000 3000000; do
  measure "read-long-command" "$size" "$dir" "read$size.bat" read_whole
  rm -f "$BENCH_OUT"
done

items=20480
list=$(for ((i = 0; i < items / 2; i++)); do printf 'a b '; done)
build="(defglobal ?*l* = (explode\$ \"$list\"))"
printf '%s\n(exit)\n' "$build" > "$dir/list.bat"
printf '%s\n(printout t (length$ (delete-member$ ?*l* a)) crlf)\n(exit)\n' "$build" > "$dir/delete.bat"
printf '%s\n(printout t (length$ (replace-member$ ?*l* (create$ x y) a)) crlf)\n(exit)\n' "$build" > "$dir/replace.bat"

baseline_kib=$(peak_kib "$dir" list.bat)

# Called by measure, whose peak figure ($kib) it reads.
above_list() {
  echo "$((kib - baseline_kib)) KiB above the list, result length $(grep -o '^[0-9][0-9]*$' "$1" | tail -1)"
}

for function in delete replace; do
  measure "$function-member\$" "$items" "$dir" "$function.bat" above_list
  rm -f "$BENCH_OUT"
done
rm -rf "$dir"
