(defrule batched (c) =>)
