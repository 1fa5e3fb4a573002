// X11 helpers for the bridge's desktop tests: find the program's dialogs
// and answer them with real key presses (xdotool).
import { execFileSync } from "node:child_process";
import { scaled } from "../support/timing.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Visible top-level windows of the program (its windows share the class).
export function programWindows() {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--class", "quillspan"], { encoding: "utf8" })
      .split("\n")
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

// Waits for a program window that is not in `known`; answers the newest.
export async function waitForNewWindow(known, { timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + scaled(timeoutMs);
  while (Date.now() < deadline) {
    const fresh = programWindows().filter((id) => !known.includes(id));
    if (fresh.length)
      return fresh
        .map(Number)
        .sort((a, b) => a - b)
        .at(-1)
        .toString();
    await sleep(100);
  }
  throw new Error("no new window appeared");
}

export async function waitForWindowGone(id, { timeoutMs = 10000 } = {}) {
  const deadline = Date.now() + scaled(timeoutMs);
  while (Date.now() < deadline) {
    if (!programWindows().includes(id)) return;
    await sleep(100);
  }
  throw new Error(`window ${id} is still open`);
}

// Focuses window `id` and presses `keys` (xdotool key names) in order.
export function pressKeys(id, ...keys) {
  execFileSync("xdotool", ["windowfocus", "--sync", id]);
  execFileSync("xdotool", ["key", "--clearmodifiers", "--delay", "50", ...keys]);
}

// Focuses window `id` and types `text` into its focused field.
export function typeText(id, text) {
  execFileSync("xdotool", ["windowfocus", "--sync", id]);
  execFileSync("xdotool", ["type", "--clearmodifiers", "--delay", "20", text]);
}

export { sleep };
