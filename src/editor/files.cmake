# The task editor: one include per feature folder.
