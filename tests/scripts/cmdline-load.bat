(defmodule B)
(defmodule C)
