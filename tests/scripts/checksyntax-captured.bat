(check-syntax "(nosuch 1)")
(check-syntax "(defmodule)")
(check-syntax abc)
