stray (defmodule B)
