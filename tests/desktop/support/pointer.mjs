// Real X pointer and keyboard input for the desktop tests (xdotool): where
// a page node sits on the screen, clicks, right clicks, drags and key
// presses, delivered to the program as a user's would be.
import { execFileSync } from "node:child_process";
import { pressKeys, sleep } from "../bridge-x11.mjs";

const LEFT_BUTTON = 1;
const RIGHT_BUTTON = 3;
const DRAG_STEPS = 10;
// Long enough for the webview to hand one X event to the page before the next.
const STEP_PAUSE_MS = 30;
// A press this soon after a click would be the second of a double click
// (GTK's default double-click time is 400 ms).
const DOUBLE_CLICK_MS = 500;

let lastClickAt = 0;

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });

/**
 * The screen point inside the first node matching `selector`, at the
 * fractions `fx`, `fy` of its client rect (the centre by default), given
 * the window's client `origin` (see clientOrigin in thumbnail-pane.mjs).
 * Throws when nothing matches.
 */
export async function screenPointOf(session, origin, selector, { fx = 0.5, fy = 0.5 } = {}) {
  const rect = await session.execute(
    `const node = document.querySelector(arguments[0]);
    if (!node) return null;
    const r = node.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];`,
    [selector],
  );
  if (!rect) throw new Error(`no node matches ${selector}`);
  return screenPointOfRect(origin, rect, { fx, fy });
}

/** The screen point at the fractions `fx`, `fy` of client rect `rect` ([left, top, width, height]). */
export function screenPointOfRect(origin, [left, top, width, height], { fx = 0.5, fy = 0.5 } = {}) {
  return { x: Math.round(origin.x + left + width * fx), y: Math.round(origin.y + top + height * fy) };
}

// Moves the pointer to `point` through a point 1 px beside it, so the
// webview sees motion onto the target even when the pointer was there
// already (xdotool's --sync would wait for a move that never comes).
function moveTo(point) {
  xdotool("mousemove", point.x + 1, point.y, "mousemove", point.x, point.y);
}

// Waits until a new press cannot join the last click into a double click.
async function outOfDoubleClick() {
  const wait = lastClickAt + DOUBLE_CLICK_MS - Date.now();
  if (wait > 0) await sleep(wait);
}

async function clickWith(button, point) {
  await outOfDoubleClick();
  moveTo(point);
  await sleep(STEP_PAUSE_MS);
  xdotool("click", button);
  lastClickAt = Date.now();
  await sleep(STEP_PAUSE_MS);
}

/**
 * Moves the pointer to screen `point` ({x, y}) and clicks the left button
 * there. Clicks and presses are kept apart by a double click's time, so
 * none is taken as a double click.
 */
export function clickAt(point) {
  return clickWith(LEFT_BUTTON, point);
}

/** Moves the pointer to screen `point` and clicks the right button (the webview's contextmenu event). */
export function rightClickAt(point) {
  return clickWith(RIGHT_BUTTON, point);
}

/** Left-clicks the centre of the node matching `selector`. */
export async function clickNode(session, origin, selector) {
  await clickAt(await screenPointOf(session, origin, selector));
}

/**
 * Presses the left button at screen point `from`, moves to `to` in
 * `steps` even steps and releases there: a real mouse drag.
 */
export async function dragBetween(from, to, steps = DRAG_STEPS) {
  await outOfDoubleClick();
  moveTo(from);
  await sleep(STEP_PAUSE_MS);
  xdotool("mousedown", LEFT_BUTTON);
  await sleep(STEP_PAUSE_MS);
  for (let step = 1; step <= steps; step++) {
    const x = Math.round(from.x + ((to.x - from.x) * step) / steps);
    const y = Math.round(from.y + ((to.y - from.y) * step) / steps);
    xdotool("mousemove", x, y);
    await sleep(STEP_PAUSE_MS);
  }
  xdotool("mouseup", LEFT_BUTTON);
  await sleep(STEP_PAUSE_MS);
}

/** Presses `keys` (xdotool key names such as "ctrl+z" or "Delete") in window `windowId`, in order. */
export function pressKey(windowId, ...keys) {
  pressKeys(windowId, ...keys);
}
