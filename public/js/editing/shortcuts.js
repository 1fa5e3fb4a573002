// The keyboard shortcuts of the element editor as a table: which keys do
// what, and when each is left to the webview. Cmd and Ctrl are the same
// modifier; letters compare without regard to case. A key takes the first
// row that matches it and is not blocked (Escape closes the context menu
// first, then the automation sidebar). A leaf module: the page's handler
// gathers the context and carries out the action.

/**
 * One row per shortcut: `matches(keys)` on the pressed keys, `blocked(keys,
 * context)` when the webview keeps the key. Context fields: `textEditing`
 * (isTextEditingContext), `fieldFocused` (a text area or input has the
 * focus), `hasSelection` (an element is selected), `selectionEditing` (the
 * selected text box is in text editing), `clipboardFull`,
 * `pageTextSelected`, `contextMenuOpen`, `automationOpen` (the automation
 * sidebar is open).
 */
export const SHORTCUTS = Object.freeze([
  { action: "undo", matches: (k) => k.command && k.letter === "z" && !k.shift, blocked: (k, c) => c.fieldFocused },
  {
    action: "redo",
    matches: (k) => k.command && (k.letter === "y" || (k.letter === "z" && k.shift)),
    blocked: (k, c) => c.fieldFocused,
  },
  { action: "select-all", matches: (k) => k.command && k.letter === "a", blocked: (k, c) => c.fieldFocused },
  {
    action: "copy",
    matches: (k) => k.command && k.letter === "c",
    blocked: (k, c) => k.shift || !c.hasSelection || c.selectionEditing || c.textEditing || c.pageTextSelected,
  },
  {
    action: "paste",
    matches: (k) => k.command && k.letter === "v",
    blocked: (k, c) => k.shift || !c.clipboardFull || c.textEditing,
  },
  {
    action: "duplicate",
    matches: (k) => k.command && k.letter === "d",
    blocked: (k, c) => k.shift || k.alt || !c.hasSelection || c.selectionEditing || c.textEditing,
  },
  {
    action: "delete",
    matches: (k) => !k.command && (k.key === "Delete" || k.key === "Backspace"),
    blocked: (k, c) => c.textEditing,
  },
  { action: "close-context-menu", matches: (k) => k.key === "Escape", blocked: (k, c) => !c.contextMenuOpen },
  { action: "close-automation", matches: (k) => k.key === "Escape", blocked: (k, c) => !c.automationOpen },
]);

/** The pressed keys of a keyboard event (or any object with its fields) in the table's terms. */
export function pressedKeys(event) {
  const key = typeof event?.key === "string" ? event.key : "";
  return {
    key,
    letter: key.length === 1 ? key.toLowerCase() : null,
    command: event?.ctrlKey === true || event?.metaKey === true,
    shift: event?.shiftKey === true,
    alt: event?.altKey === true,
  };
}

/** The action of the first row matching `event` that is not blocked in `context`; else null. */
export function shortcutAction(event, context = {}) {
  const keys = pressedKeys(event);
  const row = SHORTCUTS.find((entry) => entry.matches(keys) && !entry.blocked(keys, context));
  return row ? row.action : null;
}
