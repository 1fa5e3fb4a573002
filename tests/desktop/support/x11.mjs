// Window-system checks of the real program, through tools no one here wrote.
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export function findWindowByName(name) {
  const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${name}$`], { encoding: "utf8" })
    .split("\n")
    .filter(Boolean);
  if (ids.length !== 1) throw new Error(`expected one window named ${name}, found ${ids.length}`);
  return ids[0];
}

export function windowName(id) {
  return execFileSync("xdotool", ["getwindowname", id], { encoding: "utf8" }).trim();
}

// The size hints the program gave the window manager (WM_NORMAL_HINTS).
export function minimumSizeHint(id) {
  const hints = execFileSync("xprop", ["-id", id, "WM_NORMAL_HINTS"], { encoding: "utf8" });
  const match = hints.match(/minimum size: (\d+) by (\d+)/);
  return match ? { width: Number(match[1]), height: Number(match[2]) } : null;
}

let deleteTool = null;

// The small X client of wm-delete.c, compiled once per test run.
function wmDeleteTool() {
  if (!deleteTool) {
    const folder = mkdtempSync(join(tmpdir(), "quillspan-wm-delete-"));
    deleteTool = join(folder, "wm-delete");
    const source = join(dirname(fileURLToPath(import.meta.url)), "wm-delete.c");
    execFileSync("cc", ["-O1", "-o", deleteTool, source, "-lX11"]);
  }
  return deleteTool;
}

/**
 * Sends window `id` the window manager's close request (a WM_PROTOCOLS
 * client message with WM_DELETE_WINDOW), as the title bar's close button
 * does.
 */
export function requestWindowClose(id) {
  execFileSync(wmDeleteTool(), [String(id)]);
}
