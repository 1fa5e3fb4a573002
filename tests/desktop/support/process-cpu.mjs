// CPU time of the program's web processes, read from /proc: which
// processes are WebKit web processes started under this one, and the clock
// ticks each of their threads has used.
import { readFileSync, readdirSync } from "node:fs";

/** Clock ticks per second of /proc's user and system times. */
export const TICKS_PER_SECOND = 100;

/** Fields of /proc/<path>/stat after the command name; null when gone. */
function statFields(path) {
  try {
    const text = readFileSync(`/proc/${path}/stat`, "utf8");
    return {
      name: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")),
      fields: text.slice(text.lastIndexOf(")") + 2).split(" "),
    };
  } catch {
    return null;
  }
}

/** The web processes started under this one (the driver starts the program, which starts them). */
export function webProcesses() {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    const stat = /^\d+$/.test(entry) && statFields(entry);
    if (!stat) continue;
    const parent = Number(stat.fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const found = [];
  const stack = [process.pid];
  while (stack.length) {
    const pid = stack.pop();
    stack.push(...(children.get(pid) ?? []));
    if (statFields(pid)?.name.startsWith("WebKitWebProces")) found.push(pid);
  }
  return found;
}

/** User and system clock ticks by thread name, summed over `pids`. */
export function threadTicks(pids) {
  const ticks = new Map();
  for (const pid of pids) {
    let threads = [];
    try {
      threads = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const thread of threads) {
      const stat = statFields(`${pid}/task/${thread}`);
      if (stat) ticks.set(stat.name, (ticks.get(stat.name) ?? 0) + Number(stat.fields[11]) + Number(stat.fields[12]));
    }
  }
  return ticks;
}

/**
 * The ticks each thread of `pids` uses while `wait()` runs: a map of
 * thread name to ticks (threads that used none are left out) and the
 * elapsed seconds.
 */
export async function ticksDuring(pids, wait) {
  const before = threadTicks(pids);
  const start = process.hrtime.bigint();
  await wait();
  const after = threadTicks(pids);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const used = new Map();
  for (const [name, value] of after) {
    const delta = value - (before.get(name) ?? 0);
    if (delta > 0) used.set(name, delta);
  }
  return { used, seconds };
}
