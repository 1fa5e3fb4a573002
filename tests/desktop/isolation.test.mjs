// What hostile content can reach in the real program: a window the page
// opens shows its document on an origin of its own, with no message handler
// and no way to the editor's host object, and cannot turn itself into the
// editor; the web process that parses every file runs in WebKit's sandbox
// without sight of the user's files.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { startProgram } from "./support/program.mjs";
import { webProcesses } from "./support/process-cpu.mjs";
import { scaled } from "../support/timing.mjs";

const EDITOR = "quillspan://localhost/index.html";
const DOCUMENT_ORIGIN = /^quillspan-document:\/\/[0-9a-f]{32}$/;
const DROPPED = "bridge message dropped";

// A hostile document, as any page content the editor opens in a window
// could be: it reports what it can reach of the editor, and on its opener's
// request posts keyless bridge messages every way it can, or navigates.
const HOSTILE = `<!doctype html><title>document</title><p>document</p><script>
  const attempt = (read) => { try { return { value: String(read()) }; } catch (error) { return { error: error.name }; } };
  const report = () => ({
    origin: location.origin,
    ownHost: typeof window.__QUILLSPAN_HOST__,
    handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillspanInvoke),
    openerHost: attempt(() => typeof opener.__QUILLSPAN_HOST__),
    openerInvoke: attempt(() => typeof opener.__QUILLSPAN_HOST__.core.invoke),
    openerDocument: attempt(() => opener.document.title),
    openerRelay: attempt(() => opener.document.dispatchEvent(new CustomEvent("quillspanInvoke", { detail: "{}" }))),
  });
  const keyless = JSON.stringify({ id: 1, cmd: "plugin:event|emit", args: { event: "probe", payload: "document" } });
  addEventListener("message", (event) => {
    if (event.source !== opener) return;
    const request = event.data;
    if (request.type === "post") {
      document.dispatchEvent(new CustomEvent("quillspanInvoke", { detail: keyless }));
      try { webkit.messageHandlers.quillspanInvoke.postMessage(keyless); } catch {}
      try { opener.document.dispatchEvent(new CustomEvent("quillspanInvoke", { detail: keyless })); } catch {}
      opener.postMessage({ type: "posted" }, "*");
    }
    if (request.type === "navigate") location.href = request.to;
    if (request.type === "report") opener.postMessage({ type: "report", id: request.id, report: report() }, "*");
  });
  opener.postMessage({ type: "report", id: 0, report: report() }, "*");
</script>`;

// Opens the hostile document from the page, as print opens its PDF: an
// object URL of the editor's origin. What the document posts is collected.
const OPEN_HOSTILE = `
  window.__documentMessages = [];
  window.addEventListener("message", (event) => {
    if (event.source === window.__isolationWindow) window.__documentMessages.push(event.data);
  });
  const url = URL.createObjectURL(new Blob([${JSON.stringify(HOSTILE)}], { type: "text/html" }));
  window.__isolationUrl = url;
  window.__isolationWindow = window.open(url);
  return Boolean(window.__isolationWindow);`;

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

  let reports = 0;
  // Asks the document what it can reach now; answers its report.
  async function documentReport() {
    const id = ++reports;
    await session.execute(`window.__isolationWindow.postMessage({ type: "report", id: ${id} }, "*");`);
    return session.waitFor(
      `return window.__documentMessages.find((m) => m.type === "report" && m.id === ${id})?.report ?? null;`,
    );
  }

  const dropped = () => driver.output.split(DROPPED).length - 1;

  test("a document window has an origin of its own, no message handler and no way to the editor's host object", async () => {
    assert.equal(await session.execute(OPEN_HOSTILE), true, "window.open returns the window");
    const first = await session.waitFor(
      'return window.__documentMessages.find((m) => m.type === "report" && m.id === 0)?.report ?? null;',
    );
    assert.match(first.origin, DOCUMENT_ORIGIN);
    const refused = { error: "SecurityError" };
    assert.deepEqual(first, {
      origin: first.origin,
      ownHost: "undefined",
      handler: "undefined",
      openerHost: refused,
      openerInvoke: refused,
      openerDocument: refused,
      openerRelay: refused,
    });
    // The editor keeps its bridge, through the relay only: its own world has no handler either.
    assert.deepEqual(
      await session.execute(
        "return [typeof window.__QUILLSPAN_HOST__.core.invoke, typeof window.webkit?.messageHandlers?.quillspanInvoke]",
      ),
      ["function", "undefined"],
    );
  });

  test("a message posted from a document window reaches no handler", async () => {
    await session.executeAsync(`
      window.__heard = [];
      await window.__QUILLSPAN_HOST__.event.listen("probe", (message) => window.__heard.push(message.payload));`);
    const before = dropped();
    await session.execute(`window.__isolationWindow.postMessage({ type: "post" }, "*");`);
    await session.waitFor('return window.__documentMessages.some((m) => m.type === "posted")');
    // Two keyless messages from the editor's page reach the bridge, which
    // drops each and says so; a message of the document, sent earlier from
    // the same web process, would have been dropped before them.
    await session.execute(`for (const id of [2, 3]) document.dispatchEvent(new CustomEvent("quillspanInvoke", {
      detail: JSON.stringify({ id, cmd: "plugin:event|emit", args: { event: "probe", payload: "editor" } }) }));`);
    const until = Date.now() + scaled(10000);
    while (dropped() - before < 2 && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(dropped() - before, 2, `only the editor's messages reached the bridge:\n${driver.output}`);
    assert.deepEqual(await session.execute("return window.__heard"), []);
  });

  test("a document window cannot navigate to the editor's pages nor to the address it was opened on", async () => {
    const origin = (await documentReport()).origin;
    const url = await session.execute("return window.__isolationUrl");
    const hostRefusal = `refused a document window's navigation to ${EDITOR}`;
    // [who asks, the script, what says the navigation was refused]: the
    // host's document policy, or WebKit itself for an object URL of the
    // editor's origin asked from the document's own origin.
    const attempts = [
      ["the editor's page", `window.__isolationWindow.location.href = ${JSON.stringify(EDITOR)};`, hostRefusal],
      [
        "the document itself",
        `window.__isolationWindow.postMessage({ type: "navigate", to: ${JSON.stringify(EDITOR)} }, "*");`,
        hostRefusal,
      ],
      [
        "the document, to the object URL it was opened on",
        `window.__isolationWindow.postMessage({ type: "navigate", to: window.__isolationUrl }, "*");`,
        `Not allowed to load local resource: ${url}`,
      ],
    ];
    for (const [who, script, refusal] of attempts) {
      const seen = driver.output.split(refusal).length;
      await session.execute(script);
      const until = Date.now() + scaled(20000);
      while (driver.output.split(refusal).length === seen && Date.now() < until)
        await new Promise((resolve) => setTimeout(resolve, 100));
      assert.ok(driver.output.split(refusal).length > seen, `${who}: "${refusal}" is in the output`);
      const after = await documentReport();
      assert.deepEqual([after.origin, after.ownHost], [origin, "undefined"], `${who}: the document is still shown`);
    }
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
