// Entry of zoom, panning and current-page tracking.
