#!/usr/bin/env bash
# Runs one transcript test: NAME.bat is fed to vorte in a fresh temporary
# directory and what vorte prints (standard output and standard error) must
# equal NAME.out byte for byte.
#
#   run_transcript.sh VORTE SCRIPT_DIR NAME     compare (what CTest runs)
#   run_transcript.sh --update NAME [VORTE]     rewrite NAME.out
#   run_transcript.sh --memory CHECK SCRIPT_DIR NAME
#                                               run NAME.bat through the memory
#                                               check (transcript_memory.cpp)
#                                               in the same set-up (CTest too)
#
# --update writes what the current program prints (masked as below) into
# tests/scripts/NAME.out, with the optimised build's vorte unless another is
# given. It is a review aid, never run by CI: an expected output is what the
# language says the transcript prints, so read the difference (git diff)
# and keep only what is right.
#
# Optional companions of NAME.bat in the script directory:
#   NAME.args    command-line arguments instead of "-f NAME.bat"
#   NAME.stdin   standard input (otherwise empty)
#   NAME.files/  files copied into the temporary directory first
#   NAME.status  the expected exit status (otherwise 0)
#   NAME.mask    a sed script applied to the output before the comparison,
#                for text that varies from run to run (timings)
set -u

update=0
memory=0
if [ "${1:-}" = "--memory" ]; then
  if [ $# -ne 4 ]; then
    echo "usage: $0 --memory CHECK SCRIPT_DIR NAME" >&2
    exit 2
  fi
  memory=1
  vorte=$2
  dir=$3
  name=$4
elif [ "${1:-}" = "--update" ]; then
  if [ $# -lt 2 ]; then
    echo "usage: $0 --update NAME [VORTE]" >&2
    exit 2
  fi
  update=1
  top=$(cd "$(dirname "$0")/.." && pwd)
  name=$2
  vorte=${3:-$top/build/release/vorte}
  dir=$top/tests/scripts
else
  vorte=$1
  dir=$2
  name=$3
fi

if [ ! -f "$dir/$name.bat" ]; then
  echo "no transcript $dir/$name.bat" >&2
  exit 2
fi
vorte=$(cd "$(dirname "$vorte")" && pwd)/$(basename "$vorte")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$dir/$name.bat" "$work/"
if [ -d "$dir/$name.files" ]; then
  cp -r "$dir/$name.files/." "$work/"
fi
stdin=/dev/null
[ -f "$dir/$name.stdin" ] && stdin="$dir/$name.stdin"
if [ -f "$dir/$name.args" ]; then
  read -r -a args < "$dir/$name.args"
else
  args=(-f "$name.bat")
fi

cd "$work" || exit 2
if [ "$memory" = 1 ]; then
  # The check destroys its environment before it ends, so the sanitizer's
  # leak check stays on as well.
  timeout 100 "$vorte" "$name.bat" < "$stdin" > actual.txt 2>&1
  status=$?
  if [ "$status" != 0 ]; then
    tail -n 20 actual.txt
    echo "memory check of $name.bat: exit status $status"
    exit 1
  fi
  exit 0
fi
# vorte ends through exit() with its environment alive, as the language's
# exit does; that memory is not a leak. Every other sanitizer check stays on.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
timeout 100 "$vorte" "${args[@]}" < "$stdin" > actual.txt 2>&1
status=$?
if [ -f "$dir/$name.mask" ]; then
  sed -f "$dir/$name.mask" actual.txt > masked.txt
  mv masked.txt actual.txt
fi

expected_status=0
[ -f "$dir/$name.status" ] && expected_status=$(cat "$dir/$name.status")

if [ "$update" = 1 ]; then
  cp actual.txt "$dir/$name.out"
  echo "wrote $dir/$name.out"
  if [ "$status" != "$expected_status" ]; then
    echo "exit status $status, expected $expected_status ($name.status is left as it is)"
  fi
  exit 0
fi

failed=0
if ! diff -u "$dir/$name.out" actual.txt; then
  failed=1
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
exit $failed
