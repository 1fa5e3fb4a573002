// The state version: increased by every undo and redo before it restores,
// so that work started for an earlier state (an image still loading) can
// tell that it is stale and leave the page alone.

let stateVersion = 0;

/** The current state version (0 at start). */
export function getStateVersion() {
  return stateVersion;
}

/** Moves to the next state version and answers it. */
export function advanceStateVersion() {
  stateVersion += 1;
  return stateVersion;
}
