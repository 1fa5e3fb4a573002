// The start-up every desktop suite needs: a WebKitWebDriver with its own
// data folders, a session that starts the program, and the editor page
// loaded in it.
import { chmodSync, copyFileSync, cpSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { scaled } from "../../support/timing.mjs";
import { DesktopDriver } from "./webdriver.mjs";

/** Limit of the page's load after the program started, before scaling. */
export const PAGE_LOAD_TIMEOUT_MS = 60000;

// The editor is installed after the page's load event; the shell's
// toolbar registry is published by its first feature, in the same task as
// every other feature.
const EDITOR_INSTALLED = "Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons)";

/**
 * Starts the program and waits until its page has loaded and the editor is
 * installed: the document is complete, the editor's features are installed
 * and `ready` (a script expression, for the page functions the suite uses)
 * is true.
 *   copyBinary  run a copy of the binary from an empty folder, so that
 *               everything shown must come from inside the executable
 *               (the module its web processes load is copied beside it)
 *   home        reuse this home folder (kept after stop) instead of a fresh one
 *   args        the program's command-line arguments
 *   env         variables added to the program's environment
 *   windowRect  set before waiting, so the page lays out at this size
 * Resolves to {driver, session}; driver.stop() ends the program and removes
 * what was made for it. When any step fails, what was started is stopped
 * and the error is thrown.
 */
export async function startProgram({ copyBinary = false, home, args, env, windowRect, ready } = {}) {
  let binary = process.env.QUILLSPAN_BINARY;
  let binaryDir;
  if (copyBinary) {
    if (!binary) throw new Error("QUILLSPAN_BINARY is not set");
    binaryDir = mkdtempSync(join(tmpdir(), "quillspan-bin-"));
    const copy = join(binaryDir, "quillspan");
    copyFileSync(binary, copy);
    chmodSync(copy, 0o755);
    cpSync(join(dirname(binary), "web-process"), join(binaryDir, "web-process"), { recursive: true });
    binary = copy;
  }
  const driver = await DesktopDriver.start({ binary, home, args, env, removeOnStop: binaryDir ? [binaryDir] : [] });
  try {
    const session = await driver.newSession();
    if (windowRect) await session.setWindowRect(windowRect);
    const loaded = `document.readyState === 'complete' && ${EDITOR_INSTALLED}`;
    await session.waitFor(`return ${ready ? `${loaded} && (${ready})` : loaded}`, {
      timeoutMs: scaled(PAGE_LOAD_TIMEOUT_MS),
    });
    return { driver, session };
  } catch (error) {
    await driver.stop();
    throw error;
  }
}
