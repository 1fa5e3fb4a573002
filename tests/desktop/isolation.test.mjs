// What hostile content can reach in the real program: a window the page
// opens cannot turn itself into the editor, and the web process that parses
// every file runs in WebKit's sandbox without sight of the user's files.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { startProgram } from "./support/program.mjs";
import { webProcesses } from "./support/process-cpu.mjs";
import { scaled } from "../support/timing.mjs";

const SETTLE_MS = 1500;

// Opens an HTML document window from the page, as a hostile page could, and
// answers what the page then sees of it.
const OPEN_DOCUMENT_WINDOW = `
  const html = "<!doctype html><title>document</title><p>document</p>";
  const w = window.open(URL.createObjectURL(new Blob([html], { type: "text/html" })));
  window.__isolationWindow = w;
  await new Promise((resolve) => setTimeout(resolve, ${SETTLE_MS}));
  return {
    opened: Boolean(w),
    host: typeof w.__QUILLSPAN_HOST__,
    scheme: w.location.protocol,
  };`;

describe("isolation of what the page opens and parses", { timeout: scaled(120000) }, () => {
  let home;
  let driver;
  let session;

  before(async () => {
    home = mkdtempSync(join(tmpdir(), "quillspan-isolation-"));
    writeFileSync(join(home, "secret.txt"), "not for the web process\n");
    mkdirSync(join(home, "Documents"), { recursive: true });
    ({ driver, session } = await startProgram({ home }));
  });

  after(async () => {
    await driver?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  test("a document window cannot navigate itself to the editor's pages", async () => {
    const opened = await session.executeAsync(OPEN_DOCUMENT_WINDOW);
    assert.deepEqual(opened, { opened: true, host: "undefined", scheme: "blob:" });
    const seen = await session.executeAsync(`
      const w = window.__isolationWindow;
      try { w.location.href = "quillspan://localhost/index.html"; } catch {}
      await new Promise((resolve) => setTimeout(resolve, ${SETTLE_MS}));
      return { scheme: w.location.protocol, host: typeof w.__QUILLSPAN_HOST__ };`);
    assert.deepEqual(seen, { scheme: "blob:", host: "undefined" });
    // The editor itself still holds its bridge.
    assert.equal(await session.execute("return typeof window.__QUILLSPAN_HOST__.core.invoke"), "function");
  });

  test("the web process runs sandboxed: it sees its data folder but no other file of the user's", async () => {
    const processes = webProcesses();
    assert.ok(processes.length > 0, "no web process found");
    for (const pid of processes) {
      const root = `/proc/${pid}/root`;
      assert.ok(existsSync(join(home, "secret.txt")), "the test's own view");
      assert.equal(
        existsSync(join(root, home, "secret.txt")),
        false,
        `web process ${pid} can see a file of the home folder`,
      );
      assert.equal(existsSync(join(root, home, "Documents")), false, `web process ${pid} can see the documents folder`);
      assert.ok(
        existsSync(join(root, home, "data", "com.quillspan.app")),
        `web process ${pid} cannot see its data folder`,
      );
    }
  });
});
