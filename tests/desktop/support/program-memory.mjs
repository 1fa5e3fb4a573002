// The resident memory of the program a desktop suite or bench started: its
// own process (found under this one by its name) and any other process,
// sampled until stopped, so that a save's growth can be judged against the
// size of the file it writes.
import { readFileSync, readdirSync } from "node:fs";

const SAMPLE_MS = 10;

/** The program's own process: the one named after it under this one. */
export function programProcess() {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      parents.set(Number(entry), { name, parent: Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) });
    } catch {
      // gone
    }
  }
  const under = (pid) => {
    for (let at = parents.get(pid); at; at = parents.get(at.parent)) if (at.parent === process.pid) return true;
    return false;
  };
  for (const [pid, info] of parents) if (info.name === "quillspan" && under(pid)) return pid;
  throw new Error("the program's process was not found");
}

/** The resident bytes of `pid`, 0 once it is gone. */
export function residentBytes(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB/m);
    return line ? Number(line[1]) * 1024 : 0;
  } catch {
    return 0;
  }
}

/**
 * Samples the resident memory of `pids` every few milliseconds; the function
 * answered stops and answers each one's peak growth over its level at the start.
 */
export function memorySampler(pids) {
  const peaks = pids.map(residentBytes);
  const base = [...peaks];
  const timer = setInterval(
    () => pids.forEach((pid, i) => (peaks[i] = Math.max(peaks[i], residentBytes(pid)))),
    SAMPLE_MS,
  );
  return () => {
    clearInterval(timer);
    return pids.map((pid, i) => Math.max(peaks[i], residentBytes(pid)) - base[i]);
  };
}
