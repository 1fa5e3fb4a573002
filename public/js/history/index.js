// Entry of undo, redo and the rebuilding of element nodes from the maps.
