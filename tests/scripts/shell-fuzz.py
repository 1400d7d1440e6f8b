"""Writes shell-fuzz.stdin: three thousand random, truncated and mutated
command texts with control and high bytes, each followed by whatever closes
its string and parentheses so that the command loop runs it (the test
checks only that vorte reads them all and ends at end of input with
status 0)."""
import random
rng = random.Random(20061119)
# No a, e, l or t: random text cannot spell exit, system, batch, load,
# save, remove, open, while or loop names; no * so no global is read.
alphabet = ("bcdfghijkmnopqrsuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
            "()\"\\;?$[]&|~<>+-.:#@!%^=_/,'{} \t\n\r\f")
fragments = [
  "(progn 1 2 3)", "(bind ?x 5)", "(progn (bind ?y (progn 1 2)) ?y)", "(if 1 then 2 else 3)",
  "(switch 1 (case 1 then 2) (default 3))", "(defmodule FUZZ (export ?ALL))", "(defmodule)",
  "(check-syntax \"(progn\")", "(check-syntax \"(defmodule X) y\")", "(return 1)", "(break)",
  "(create$ \"a)b\" [inst] 1.5e3)", "(length$ (create$ (create$ 7)))", "; note )\n(+ 1 2)",
  "(progn ?unbound)", "\"str\\\"ing\"", "(defmodule M (import FUZZ ?ALL))",
  "(set-sequence-operator-recognition TRUE)", "(+ 1 (expand$ (create$ 2 3)))",
  "(progn (bind ?m (create$ 1 2)) (+ $?m 1))", "(watch compilations)", "(unwatch all)",
  "(get-watch-item compilations)", "(list-watch-items)", ")", "(", "\"",
]
def ch():
    if rng.randrange(10): return rng.choice(alphabet)
    return chr(1 + rng.randrange(31)) if rng.randrange(2) else chr(127 + rng.randrange(129))
def text(n): return "".join(ch() for _ in range(n))
out = []
for i in range(3000):
    k = rng.randrange(4)
    f = rng.choice(fragments)
    if k == 0: s = text(rng.randrange(60))
    elif k == 1: s = f[:rng.randrange(len(f) + 1)]
    elif k == 2:
        s = f + rng.choice(fragments)
        for _ in range(rng.randrange(4)):
            p = rng.randrange(len(s) + 1); s = s[:p] + ch() + s[p:]
    else: s = f + text(rng.randrange(8))
    out.append(s + "\n")

def complete(t):
    depth = 0; seen = False; stray = False; i = 0; n = len(t)
    def line_end(j):
        while j < n and t[j] not in "\n\r": j += 1
        return j
    while i < n:
        c = t[i]; i += 1
        if c in "\n\r":
            if stray: return -1
            if seen and depth == 0: return 1
            while i < n and t[i] in " \t\f": i += 1
        elif c in " \t\f":
            while i < n and t[i] in " \t\f": i += 1
        elif c == '"':
            while True:
                if i >= n: return 0
                d = t[i]; i += 1
                if d == '"': break
                if d == '\\':
                    if i >= n: return 0
                    i += 1
            if depth == 0: seen = True
        elif c == '(':
            if depth > 0: depth += 1
            elif not seen: depth = 1; seen = True
        elif c == ')':
            if depth > 0: depth -= 1
            elif not seen: stray = True
        elif c == ';':
            i = line_end(i)
            if seen and depth == 0:
                return 0 if i >= n else (-1 if stray else 1)
            if i >= n: return 0
            i += 1
        elif depth == 0 and 32 <= ord(c) <= 126:
            j = line_end(i)
            return 0 if j >= n else (-1 if stray else 1)
    return 0

trailers = ["\n", "\"\n"] + [")" * k + "\n" for k in range(1, 12)] + ["\"" + ")" * k + "\n" for k in range(1, 12)]
stream = []
buffer = ""
executed = 0
for s in out:
    for c in s:
        buffer += c
        if buffer and complete(buffer) != 0:
            buffer = ""; executed += 1
    stream.append(s)
    if buffer:
        for tr in trailers:
            if complete(buffer + tr) != 0:
                stream.append(tr); buffer = ""; executed += 1
                break
open("shell-fuzz.stdin", "wb").write("".join(stream).encode("latin-1"))
