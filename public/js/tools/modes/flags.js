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

// The tool modes in which the whole page area takes touches as mouse gestures.
const TOUCH_GESTURE_FLAGS = [
  "isDrawingMode",
  "isDrawMode",
  "isHighlightMode",
  "isStrikethroughMode",
  "isUnderlineMode",
];

/** True while a mode is on in which the page area takes touches as mouse gestures. */
export function isTouchGestureMode() {
  return TOUCH_GESTURE_FLAGS.some((name) => flags[name] === true);
}

/** Each flag as a live property (getter and setter on this module's state), for the tests. */
export function modeFlagProperties() {
  return Object.fromEntries(
    MODE_FLAG_NAMES.map((name) => [
      name,
      {
        get: () => flags[name],
        set: (value) => {
          setMode(name, value);
        },
      },
    ]),
  );
}
