; the commands of this test come through standard input
