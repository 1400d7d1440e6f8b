; The commands of this test are typed: see dribble2.stdin.
