(* 2 5)
foo
