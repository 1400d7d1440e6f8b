; the commands of this test come through standard input (shell-fuzz.py writes them)
