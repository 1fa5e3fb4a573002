// Window-system checks of the real program, through tools no one here wrote.
import { execFileSync } from "node:child_process";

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
