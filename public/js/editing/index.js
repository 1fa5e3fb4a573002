// Entry of the element clipboard, the context menu, deletion and the keyboard shortcuts.
