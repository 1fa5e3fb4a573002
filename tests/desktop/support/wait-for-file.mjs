// Waits for a file the program writes: present, not empty, and the same
// size on two looks in a row (WebKit writes a download into a ".wkdownload"
// file and renames it when done, and a plain write may still be growing).
import { existsSync, readFileSync } from "node:fs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitForFile(path, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let last = -1;
  while (Date.now() < deadline) {
    if (existsSync(path)) {
      const size = readFileSync(path).length;
      if (size > 0 && size === last) return readFileSync(path);
      last = size;
    }
    await sleep(250);
  }
  throw new Error(`${path} did not appear`);
}
