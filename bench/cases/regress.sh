# The regression driver: one full run over the examples and scripts of
# regress/ (205 environments, each created and destroyed in turn), timed,
# then again under heaptrack. The profile's allocation events give the heap
# after every event: each time an environment is destroyed the heap falls
# back to the floor that the process holds outside any environment. The
# note gives the floor between the first two environments, between the
# last two and the highest, and the peak: a leak shows as a floor that
# rises from one environment to the next.
. "$BENCH_LIB"
top=$(cd "$(dirname "$0")/../.." && pwd)
regress=$(dirname "$VORTE")/regress
dir=$(mktemp -d)
for f in "$top"/regress/*.vtx "$top"/regress/*.tst; do cp -L "$f" "$dir/"; done

stats=$(mktemp)
(cd "$dir" && /usr/bin/time -f '%e %M' -o "$stats" "$regress" > /dev/null 2>&1) || true
# The driver returns -1, which time reports on a line before the figures.
read -r secs kib < <(tail -n 1 "$stats")
printf '%-28s %-8s %10s %12s  %s\n' "regress full run" 205 "$secs" "$kib" "environments"

if ! command -v heaptrack > /dev/null; then
  printf '%-28s %-8s %10s %12s  %s\n' "regress heap floor" 205 - - "heaptrack not installed"
else
  (cd "$dir" && heaptrack -o "$dir/profile" "$regress" > /dev/null 2>&1) || true
  profile=$(ls "$dir"/profile.* 2> /dev/null | head -n 1)
  # An environment holds its atom tables (about half a megabyte) from its
  # creation to its destruction; below 256 KiB no environment exists. The
  # lowest heap between two environments is the floor at that change; after
  # the last one the process ends and frees what the C library held.
  note=$(case "$profile" in
           *.zst) zstd -dc "$profile" ;;
           *.gz) gzip -dc "$profile" ;;
           *) cat "$profile" ;;
         esac | python3 -c '
import sys
threshold = 256 * 1024
sizes, heap, peak, low, floors, inside = [], 0, 0, None, [], False
for line in sys.stdin:
    kind = line[:1]
    if kind == "a":
        sizes.append(int(line.split()[1], 16))
        continue
    if kind not in "+-":
        continue
    size = sizes[int(line.split()[1], 16)]
    heap += size if kind == "+" else -size
    peak = max(peak, heap)
    if heap >= threshold:
        if not inside and low is not None:
            floors.append(low)
        inside = True
    elif inside:
        inside, low = False, heap
    elif low is not None:
        low = min(low, heap)
print("floor at %d changes of environment: first %d, last %d, highest %d KiB; peak %d KiB"
      % (len(floors), floors[0] // 1024, floors[-1] // 1024, max(floors) // 1024, peak // 1024))
')
  printf '%-28s %-8s %10s %12s  %s\n' "regress heap floor" 205 - - "$note"
fi
rm -rf "$dir" "$stats"
