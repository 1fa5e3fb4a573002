// Driving the thumbnail pane of the real desktop program with real X input
// (xdotool): the pointer opens the pane, clicks a thumbnail's × button and
// drags a thumbnail, so the webview's own drag and drop carries the move.
import { execFileSync } from "node:child_process";
import { sleep } from "./bridge-x11.mjs";
import { scaled } from "../support/timing.mjs";

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const STEP_PAUSE_MS = 30;
const DRAG_STEPS = 12;
// Waits between nudges of a drag's last point, and how many (12 s in all before scaling).
const NUDGE_WAIT_MS = scaled(2000);
const NUDGES = 6;
const PANE_OPEN_MS = 400;
const SETTLE_MS = scaled(150);
const DRAG_ATTEMPTS = 3;
const HOVER_WAIT_MS = 3000;
// The pane is open, has slid in to the window's edge, and none of its finite
// animations still runs.
const PANE_SETTLED = `const pane = document.getElementById("preview-pane");
  return pane.classList.contains("hover-open") && Math.abs(pane.getBoundingClientRect().left) < 0.5 &&
    pane.getAnimations({ subtree: true }).every((animation) =>
      animation.playState !== "running" || animation.effect?.getTiming().iterations === Infinity);`;

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });

/** Answers the WebDriver element found by `selector`. */
export async function element(session, selector) {
  const found = await session.command("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT_KEY];
}

/**
 * The screen offset of the page's client area in window `windowId`: the
 * pointer is moved into the window and the page reports where the move
 * arrived in its own coordinates.
 */
export async function clientOrigin(session, windowId) {
  const geometry = xdotool("getwindowgeometry", "--shell", windowId);
  const value = (name) => Number(geometry.match(new RegExp(`^${name}=(\\d+)`, "m"))[1]);
  const probe = { x: value("X") + 300, y: value("Y") + 300 };
  await session.execute(`window.__lastPointer = null;
    document.addEventListener("mousemove", (event) => { window.__lastPointer = [event.clientX, event.clientY]; });`);
  xdotool("mousemove", "--sync", probe.x, probe.y);
  xdotool("mousemove", "--sync", probe.x + 1, probe.y + 1);
  const [clientX, clientY] = await session.waitFor("return window.__lastPointer");
  return { x: probe.x + 1 - clientX, y: probe.y + 1 - clientY };
}

// The centre of `selector`'s node (or `edge` "top" for 3 px below its top) in screen coordinates.
async function screenPoint(session, origin, selector, edge = "centre") {
  const rect = await session.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];`,
    [selector],
  );
  const [left, top, width, height] = rect;
  return {
    x: Math.round(origin.x + left + width / 2),
    y: Math.round(origin.y + top + (edge === "top" ? 3 : height / 2)),
  };
}

/** Moves the pointer over the window's left edge, so the pane slides in, and into the pane. */
export async function openPane(session, origin) {
  xdotool("mousemove", "--sync", origin.x + 4, origin.y + 400);
  await sleep(PANE_OPEN_MS);
  xdotool("mousemove", "--sync", origin.x + 70, origin.y + 400);
  const paneOpen = 'return document.getElementById("preview-pane").classList.contains("hover-open")';
  try {
    await session.waitFor(paneOpen, { timeoutMs: HOVER_WAIT_MS });
  } catch {
    // The pointer's entry into the collapsed pane is sometimes lost under
    // Xvfb; the pane's tab (its pin) opens it instead.
    await session.execute('document.getElementById("toggle-preview").click()');
    await session.waitFor(paneOpen);
  }
  // Thumbnails are measured for the pointer only once the pane has finished
  // sliding in; on a busy machine the slide takes longer than it should.
  await session.waitFor(PANE_SETTLED);
}

const thumbnailSelector = (num) => `#preview-pane .preview-item[data-page-num="${num}"]`;

/** Clicks the × button of the thumbnail of visible page `num`. */
export async function deleteThumbnail(session, origin, num) {
  await openPane(session, origin);
  const point = await screenPoint(session, origin, `${thumbnailSelector(num)} .delete-page-btn`);
  xdotool("mousemove", "--sync", point.x, point.y);
  await sleep(STEP_PAUSE_MS * 5);
  xdotool("click", 1);
}

/** Clicks the thumbnail of visible page `num` (it becomes the current page). */
export async function clickThumbnail(session, origin, num) {
  await openPane(session, origin);
  const point = await screenPoint(session, origin, thumbnailSelector(num));
  xdotool("mousemove", "--sync", point.x, point.y);
  xdotool("click", 1);
}

/**
 * Drags the thumbnail of visible page `from` with the mouse and drops it just
 * above the one of visible page `to`. Under load, X's drag protocol can still
 * be waiting for the webview's answer to the last move when the button comes
 * up, and the toolkit then cancels the drop: the page sees the drag end with
 * no drop and keeps its order. Such a drag is made again (three tries); a page
 * whose drops never move a page still fails the caller's check.
 */
export async function dragThumbnail(session, origin, from, to) {
  const before = JSON.stringify(await thumbnailOriginals(session));
  for (let attempt = 1; ; attempt += 1) {
    await dragOnce(session, origin, from, to);
    if (JSON.stringify(await thumbnailOriginals(session)) !== before || attempt >= DRAG_ATTEMPTS) return;
  }
}

async function dragOnce(session, origin, from, to) {
  await openPane(session, origin);
  const start = await screenPoint(session, origin, thumbnailSelector(from));
  const end = await screenPoint(session, origin, thumbnailSelector(to), "top");
  xdotool("mousemove", "--sync", start.x, start.y);
  xdotool("mousedown", 1);
  for (let step = 1; step <= DRAG_STEPS; step++) {
    const y = Math.round(start.y + ((end.y - start.y) * step) / DRAG_STEPS);
    xdotool("mousemove", start.x, y);
    await sleep(STEP_PAUSE_MS);
    // The webview starts the drag after the first few pixels; moves sent
    // before it has started would be lost on a busy machine.
    if (step === 1) await session.waitFor(`return !!document.querySelector('${thumbnailSelector(from)}.dragging')`);
  }
  // Dropped only once the page shows where the thumbnail would land: before
  // the target. A page that places it elsewhere never gets here. A busy
  // machine may drop a move event of the drag, so the pointer is nudged by
  // a pixel between short waits instead of waiting on one move.
  const landsBeforeTarget = `const indicator = document.querySelector("#preview-pane .insertion-indicator");
    return !!indicator && !indicator.hidden && indicator.nextElementSibling === document.querySelector('${thumbnailSelector(to)}');`;
  for (let nudge = 0; ; nudge += 1) {
    xdotool("mousemove", start.x, end.y + 1 + (nudge % 2));
    try {
      await session.waitFor(landsBeforeTarget, { timeoutMs: NUDGE_WAIT_MS });
      break;
    } catch (error) {
      if (nudge + 1 >= NUDGES) throw error;
    }
  }
  // One more move and a pause, so the drag protocol has answered a move over
  // the drop place before the button comes up.
  await sleep(SETTLE_MS);
  xdotool("mousemove", start.x, end.y + 1);
  await sleep(SETTLE_MS);
  xdotool("mouseup", 1);
  await session.waitFor('return !document.querySelector("#preview-pane .preview-item.dragging")');
}

/** The original page numbers of the thumbnails in view order. */
export function thumbnailOriginals(session) {
  return session.execute("return window.previewItems.map((item) => Number(item.dataset.originalPage))");
}
