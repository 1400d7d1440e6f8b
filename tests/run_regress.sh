#!/usr/bin/env bash
# Runs the regression driver in a fresh temporary directory and compares
# everything it prints (standard output and standard error, so sanitizer
# and leak reports too) with the output composed from the references.
#
#   run_regress.sh REGRESS SOURCE_DIR MODE
#
# SOURCE_DIR is the regress/ directory of the sources: the examples
# NAME.vtx with NAME.out, what one run of the example prints, and NAME.save
# when a binary save of the example prints something (the warning that
# constraints are not saved); the scripts NAME.tst with NAME.out, what the
# script prints in batch mode. A script that is a link to a transcript
# test's NAME.bat is compared with that test's NAME.out without its first
# line, the banner, which only the console shell prints. An example or a
# script that SOURCE_DIR lacks is expected as the driver meets a missing
# file: the example's cycles run on an empty environment, the script's
# batch reports that it cannot open it.
#
# MODE chooses the files copied into the directory:
#   full              every example and every script
#   empty             nothing: every load, binary load and batch fails
#   image-directory   the examples, with "example.bin" a directory, so
#                     that every binary save and load fails
#   missing-example   the examples but dilemma1.vtx
#
# The driver always returns -1, status 255.
set -u

regress=$1
source_dir=$2
mode=$3

# The fixed lists of the driver, in their order.
examples=(mab dilemma1 dilemma2 wordgame zebra electrnc3 mabobj objfarm wrdgmobj)
scripts=(example memtest conres fldval50 incrrset dynsal globltst rfrshagn templerr globlerr
         drtest01 drtest02 drtest03 drtest04 drtest05 drtest06 drtest07 drtest08 drtest09
         drtest10 bpgf3err bpgf8err basicfnx predcfnx multifnx strngfnx mathfnx dfnxerr dfnxexe
         dfnxcmd gnrcerr gnrcprc gnrcovl gnrcexe gnrccmd textpro class classerr multinh instance
         inserr msgdisp msghand msgerr insquery quibfnx quibcmd iofnx dffctcmd dftmpcmd dfgblcmd
         factscmd memrycmd miscfnx lgclexe dfrulcmd seqop cnstrsn rulemisc pataddtn tceplace
         sfmfmix tmpldflt stobjcst dyobjcst misclns1 visible insmodul inssav focuscmd modulcmd
         modulprt focusexe misclns2 misclns3 misclns4 mfvmatch ceerr jnftrght bigbug factsav
         fctpcstr joinshre modlmisc tmplmslt factsfun chksyntx v610fun)

banner="         VORTE (V6.30 Alpha 11/19/06)"
save_failure="[ARGACCES2] Function bsave was unable to open file example.bin."
# A directory opens for reading but yields no bytes: its prefix is wrong.
load_failure="[BLOAD2] File example.bin is not a binary construct file."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_dir=$work/run
mkdir "$run_dir"

copy_examples() {
  for name in "${examples[@]}"; do
    [ "$name" = "$1" ] && continue
    [ -f "$source_dir/$name.vtx" ] && cp "$source_dir/$name.vtx" "$run_dir/"
  done
}

copy_scripts() {
  for name in "${scripts[@]}"; do
    [ -f "$source_dir/$name.tst" ] && cp -L "$source_dir/$name.tst" "$run_dir/"
  done
}

case $mode in
  full) copy_examples ""; copy_scripts ;;
  empty) ;;
  image-directory) copy_examples ""; mkdir "$run_dir/example.bin" ;;
  missing-example) copy_examples dilemma1 ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

# What the example prints in one run of its rules; nothing for an example
# that is not there, whose cycles run on an empty environment.
example_run() {
  [ -f "$run_dir/$1.vtx" ] && cat "$source_dir/$1.out"
  return 0
}

# What a binary save of the loaded example prints.
example_save() {
  [ -f "$run_dir/$1.vtx" ] && [ -f "$source_dir/$1.save" ] && cat "$source_dir/$1.save"
  return 0
}

# The thirteen cycles of one example: cycles 5 to 10 save it, its rules run
# in cycles 3, 4, 9, 10 and 13. With no image to save or load, 9 and 10 run
# on an empty environment and the saves of 5 to 10 and the loads of 7 to 13
# fail.
expect_example() {
  local name=$1
  if [ "$mode" = image-directory ]; then
    example_run "$name"; example_run "$name"
    printf '%s\n' "$save_failure" "$save_failure"
    for cycle in 7 8 9 10; do printf '%s\n' "$save_failure" "$load_failure"; done
    printf '%s\n' "$load_failure" "$load_failure"
    example_run "$name"
    printf '%s\n' "$load_failure"
  else
    example_run "$name"; example_run "$name"
    for cycle in 5 6 7 8; do example_save "$name"; done
    for cycle in 9 10; do example_save "$name"; example_run "$name"; done
    example_run "$name"
  fi
}

# A script's reference, or the batch's open error and the one prompt of a
# script that is not there.
expect_script() {
  local name=$1
  if [ ! -f "$run_dir/$name.tst" ]; then
    printf '[ARGACCES2] Function batch was unable to open file %s.tst.\nVORTE> ' "$name"
    return 0
  fi
  if [ -f "$source_dir/$name.out" ]; then
    cat "$source_dir/$name.out"
    return 0
  fi
  local target
  target=$(readlink -f "$source_dir/$name.tst")
  local transcript=${target%.bat}.out
  if [ "$(head -n 1 "$transcript")" != "$banner" ]; then
    echo "no reference for $name.tst" >&2
    exit 2
  fi
  tail -n +2 "$transcript"
}

for name in "${examples[@]}"; do expect_example "$name"; done > "$work/expected.txt"
for name in "${scripts[@]}"; do expect_script "$name"; done >> "$work/expected.txt"

regress=$(cd "$(dirname "$regress")" && pwd)/$(basename "$regress")
cd "$run_dir" || exit 2
# Every environment is destroyed before the driver returns: leak reports
# stay on.
export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
timeout 900 "$regress" > "$work/actual.txt" 2>&1 < /dev/null
status=$?

failed=0
if ! diff -u "$work/expected.txt" "$work/actual.txt"; then
  failed=1
fi
if [ "$status" != 255 ]; then
  echo "exit status $status, expected 255"
  failed=1
fi
exit $failed
