#!/usr/bin/env bash
# Runs one example program of the regression driver from source in the
# console shell, in a fresh temporary directory: loads it quietly, resets,
# runs, and compares everything printed with the session that NAME.out
# implies. The examples on objects are checked this way while binary
# images do not hold classes, instances and object patterns, and the
# driver's runs in run_regress.sh leave them out.
#
#   run_example.sh VORTE SOURCE_DIR NAME
set -u

vorte=$1
source_dir=$2
name=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/$name.vtx" "$work/"
printf '(load* "%s.vtx")\n(reset)\n(run)\n' "$name" > "$work/run.bat"

{
  echo "         VORTE (V6.30 Alpha 11/19/06)"
  printf 'VORTE> (load* "%s.vtx")\nTRUE\nVORTE> (reset)\nVORTE> (run)\n' "$name"
  cat "$source_dir/$name.out"
  printf 'VORTE> '
} > "$work/expected.txt"

vorte=$(cd "$(dirname "$vorte")" && pwd)/$(basename "$vorte")
cd "$work" || exit 2
# The console shell ends without destroying its environment: what it holds
# then is no leak. The driver's runs check leaks, every other sanitizer
# check stays on here.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
"$vorte" -f run.bat > actual.txt 2>&1 < /dev/null
diff -u expected.txt actual.txt
