// Entry of element selection, dragging with snapping, and the handles.
