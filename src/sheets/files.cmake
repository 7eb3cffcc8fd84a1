# The side sheets: one include per feature folder.
