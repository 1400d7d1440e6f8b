#!/usr/bin/env bash
# The windowed shell's own windows, driven on a virtual X server of their
# own by the interface test driver (bench/xvorte_ui.cpp): the defrule
# manager opened and refreshed over 10,001 rules, and a 1 MB text loaded by
# the load command and by an editor's Load Buffer.
set -eu
"$(dirname "$VORTE")/tests/xvorte_ui_bench"
