// The undo and redo stacks: whole snapshots, at most MAX_UNDO_STATES kept
// for undo (the oldest goes first). A new change empties the redo stack;
// undo and redo move one snapshot across and take none of their own.
// A leaf module: no DOM.

export const MAX_UNDO_STATES = 50;

export class UndoStacks {
  /** `limit`: how many undo snapshots are kept (at least 1). */
  constructor(limit = MAX_UNDO_STATES) {
    if (!Number.isInteger(limit) || limit < 1) throw new RangeError("The undo limit must be a positive integer");
    this.m_limit = limit;
    this.m_undo = [];
    this.m_redo = [];
  }

  get undoDepth() {
    return this.m_undo.length;
  }

  get redoDepth() {
    return this.m_redo.length;
  }

  get canUndo() {
    return this.m_undo.length > 0;
  }

  get canRedo() {
    return this.m_redo.length > 0;
  }

  /** Keeps `snapshot` (the state before a change) and forgets everything that could be redone. */
  record(snapshot) {
    this.m_undo.push(snapshot);
    if (this.m_undo.length > this.m_limit) this.m_undo.splice(0, this.m_undo.length - this.m_limit);
    this.m_redo.length = 0;
  }

  /**
   * One undo step: `current` (the state now) goes on the redo stack and the
   * last undo snapshot is answered. Null, and nothing moves, when the undo
   * stack is empty.
   */
  takeUndo(current) {
    return move(this.m_undo, this.m_redo, current);
  }

  /** One redo step, the mirror of `takeUndo`. */
  takeRedo(current) {
    return move(this.m_redo, this.m_undo, current);
  }

  /** Empties both stacks. */
  clear() {
    this.m_undo.length = 0;
    this.m_redo.length = 0;
  }
}

function move(from, to, current) {
  if (from.length === 0) return null;
  to.push(current);
  return from.pop();
}
