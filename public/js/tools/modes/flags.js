// The tool-mode flags: which tool currently takes the pointer on the pages.
// All are false at start. The window sees each through a live property
// (getter and setter bound to this module's own state), so the classic
// scripts and the modules read the same value. Imports nothing.

/** The flag names, one per tool mode. */
export const MODE_FLAG_NAMES = Object.freeze([
  "isDrawingMode",
  "isEditTextMode",
  "isHighlightMode",
  "isStrikethroughMode",
  "isUnderlineMode",
  "isDrawMode",
  "isCommentMode",
  "isCropMode",
]);

const flags = Object.fromEntries(MODE_FLAG_NAMES.map((name) => [name, false]));

function known(name) {
  if (!Object.hasOwn(flags, name)) throw new Error(`Unknown tool mode "${name}"`);
}

/** Whether tool mode `name` is on. Throws for an unknown name. */
export function isModeOn(name) {
  known(name);
  return flags[name];
}

/** Turns tool mode `name` on or off (any value counts by its truth). Throws for an unknown name. */
export function setMode(name, on) {
  known(name);
  flags[name] = Boolean(on);
}

/** Turns every tool mode off. */
export function clearModes() {
  for (const name of MODE_FLAG_NAMES) flags[name] = false;
}

/** The flags as {name: boolean}, a copy. */
export function modeFlags() {
  return { ...flags };
}

// The flags the page's touch handling reads through the window; the others only the tests read.
const WINDOW_FLAGS = new Set([
  "isDrawingMode",
  "isHighlightMode",
  "isStrikethroughMode",
  "isUnderlineMode",
  "isDrawMode",
]);

/**
 * Defines each flag as a live property (getter and setter on this module's
 * state): on `win` those the page reads there, on `forTests` the others.
 */
export function publishModeFlags(win, forTests) {
  for (const name of MODE_FLAG_NAMES) {
    Object.defineProperty(WINDOW_FLAGS.has(name) ? win : forTests, name, {
      configurable: true,
      enumerable: true,
      get: () => flags[name],
      set: (value) => {
        setMode(name, value);
      },
    });
  }
}
