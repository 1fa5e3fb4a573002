// Entry of the thumbnail pane and the page operations.
