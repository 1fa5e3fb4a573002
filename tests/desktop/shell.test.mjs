// The real desktop program under Xvfb, driven through WebKitWebDriver: its
// window, the page served from the embedded store, module workers and the
// persistent store.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { removeWhenReleased } from "./support/webdriver.mjs";
import { findWindowByName, minimumSizeHint, windowName } from "./support/x11.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const staged = join(root, "build/public");
const config = JSON.parse(readFileSync(join(root, "desktop/quillspan.config.json"), "utf8"));
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

function expectedPolicy() {
  const security = config.app.security;
  return security.csp.map((d) => d.replace(/\{(\w+)\}/g, (_, name) => security[name])).join("; ");
}

describe("desktop program", { timeout: scaled(120000) }, () => {
  let driver;
  let session;
  let loadOutput;

  before(async () => {
    // Run a copy of the binary from an empty folder: everything it shows
    // must come from inside the executable.
    ({ driver, session } = await startProgram({ copyBinary: true }));
    loadOutput = driver.output;
  });

  after(async () => {
    await driver?.stop();
  });

  test("the window is titled Quillspan, 1200 x 800, and keeps its 800 x 600 minimum", async () => {
    const id = findWindowByName("Quillspan");
    assert.equal(windowName(id), "Quillspan");
    assert.deepEqual(await session.execute("return [innerWidth, innerHeight]"), [1200, 800]);
    assert.deepEqual(minimumSizeHint(id), { width: 800, height: 600 });

    await session.setWindowRect({ width: 500, height: 400 });
    const [width, height] = await session.execute("return [innerWidth, innerHeight]");
    assert.ok(width >= 800 && height >= 600, `shrunk to ${width} x ${height}`);
    await session.setWindowRect({ width: 1400, height: 900 });
    assert.deepEqual(await session.execute("return [innerWidth, innerHeight]"), [1400, 900]);
  });

  test("the page comes from the embedded store on the secure custom scheme", async () => {
    assert.equal(await session.url(), "quillspan://localhost/index.html");
    assert.equal(await session.execute("return isSecureContext"), true);
    const served = await session.executeAsync(`
      const answer = await fetch("/web/cmaps/UniJIS-UTF16-H.bcmap");
      const bytes = new Uint8Array(await answer.arrayBuffer());
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
      const page = await fetch("/");
      return {
        type: answer.headers.get("content-type"),
        sha: Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join(""),
        policy: page.headers.get("content-security-policy"),
      };`);
    assert.equal(served.sha, sha256(readFileSync(join(staged, "web/cmaps/UniJIS-UTF16-H.bcmap"))));
    assert.equal(served.type, "text/html");
    assert.equal(served.policy, expectedPolicy());
  });

  test("every file the page loads exists under its own name", async () => {
    // A missing file is answered with the editor page, so compare each
    // loaded resource against the page itself.
    const fellBack = await session.executeAsync(`
      const page = await (await fetch("/index.html")).text();
      // WebKit keeps no resource timing for custom schemes: list what the markup loads.
      const names = [
        ...Array.from(document.querySelectorAll("script[src]"), (node) => node.src),
        ...Array.from(document.querySelectorAll("link[href]"), (node) => node.href),
        ...Array.from(document.querySelectorAll("img[src]"), (node) => node.src),
      ].filter((name) => name.startsWith(location.origin));
      const missing = [];
      for (const name of names) if ((await (await fetch(name)).text()) === page) missing.push(name);
      return { missing, count: names.length };`);
    assert.ok(fellBack.count > 0);
    assert.deepEqual(fellBack.missing, []);
  });

  test("a module worker starts from the store", async () => {
    const first = await session.executeAsync(`
      return await new Promise((resolve, reject) => {
        const worker = new Worker("/pdf.worker.mjs?v=test", { type: "module" });
        worker.onmessage = (event) => resolve(event.data);
        worker.onerror = (event) => reject(new Error("worker failed: " + event.message));
        setTimeout(() => reject(new Error("worker never answered")), 8000);
      });`);
    assert.equal(first.action, "ready");
  });

  test("a navigation away from the application keeps the editor page", async () => {
    // WebKit itself refuses file: addresses from script, so leave through an
    // ordinary web address, as a dropped link or a plain anchor would.
    await session.execute("window.__unsaved = 'work'; location.href = 'https://example.invalid/'");
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await session.url(), "quillspan://localhost/index.html");
    assert.equal(await session.execute("return window.__unsaved"), "work");
  });

  test("nothing is logged to the console on load", () => {
    assert.doesNotMatch(loadOutput, /CONSOLE [A-Z]+ (ERROR|WARN)/);
  });
});

describe("desktop program restarts", { timeout: scaled(120000) }, () => {
  test("local storage survives a restart and extra arguments change nothing", async () => {
    const home = mkdtempSync(join(tmpdir(), "quillspan-home-"));
    const token = `kept-${process.pid}-${Date.now()}`;
    let driver;
    try {
      let session;
      ({ driver, session } = await startProgram({ home }));
      await session.execute("localStorage.setItem('quillspan-restart-check', arguments[0])", [token]);
      await session.close();
      await driver.stop();

      ({ driver, session } = await startProgram({ home, args: ["--unknown-flag", "https://example.invalid/x.pdf"] }));
      assert.equal(await session.url(), "quillspan://localhost/index.html");
      assert.equal(await session.execute("return localStorage.getItem('quillspan-restart-check')"), token);
      await session.close();
    } finally {
      await driver?.stop();
      await removeWhenReleased(home);
    }
  });
});
