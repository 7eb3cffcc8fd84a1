# The panel views: one include per feature folder.
