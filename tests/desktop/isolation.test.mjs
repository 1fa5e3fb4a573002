// What hostile content can reach in the real program: a window the page
// opens shows its document on an origin of its own, without an opener, a
// message handler or a way to the editor's host object, and cannot turn
// itself into the editor; the web process that parses every file runs in WebKit's sandbox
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
// could be; its own script would note what it sees of its opener, but the
// window's policy lets no script of the document run. The probes below run
// in it as its own scripts would (WebDriver in its window).
const HOSTILE = `<!doctype html><title>document</title><p id="shown">document</p>
<script>window.__openerAtStart = String(window.opener);</script>`;

// Opens the hostile document from the page, as print opens its PDF: an
// object URL of the editor's origin.
const OPEN_HOSTILE = `
  const url = URL.createObjectURL(new Blob([${JSON.stringify(HOSTILE)}], { type: "text/html" }));
  window.__isolationUrl = url;
  window.__isolationWindow = window.open(url);
  return Boolean(window.__isolationWindow);`;

// What the document can reach.
const REPORT = `return document.getElementById("shown") && {
  origin: location.origin,
  ownScriptRan: window.__openerAtStart !== undefined,
  opener: String(window.opener),
  ownHost: typeof window.__QUILLSPAN_HOST__,
  handler: typeof window.webkit?.messageHandlers?.quillspanInvoke,
};`;

// Keyless bridge messages, every way the document's scripts could try.
const POST_FROM_DOCUMENT = `
  const keyless = JSON.stringify({ id: 1, cmd: "plugin:event|emit", args: { event: "probe", payload: "document" } });
  document.dispatchEvent(new CustomEvent("quillspanInvoke", { detail: keyless }));
  try { window.webkit.messageHandlers.quillspanInvoke.postMessage(keyless); } catch {}
  try { window.opener.document.dispatchEvent(new CustomEvent("quillspanInvoke", { detail: keyless })); } catch {}
  return true;`;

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

  let documentHandle;

  // Runs `body` in the document window, as a script of the document's own.
  async function inDocument(body, { wait = false, async = false } = {}) {
    const main = await session.command("GET", "/window");
    await session.command("POST", "/window", { handle: documentHandle });
    try {
      if (async) return await session.executeAsync(body);
      return wait ? await session.waitFor(body) : await session.execute(body);
    } finally {
      await session.command("POST", "/window", { handle: main });
    }
  }

  const dropped = () => driver.output.split(DROPPED).length - 1;

  async function waitForOutput(text, seen) {
    const until = Date.now() + scaled(20000);
    while (driver.output.split(text).length === seen && Date.now() < until)
      await new Promise((resolve) => setTimeout(resolve, 100));
    return driver.output.split(text).length > seen;
  }

  test("a document window has an origin of its own, no opener, no message handler and no host object", async () => {
    const handles = await session.command("GET", "/window/handles");
    assert.equal(await session.execute(OPEN_HOSTILE), true, "window.open returns the window to the page");
    for (const until = Date.now() + scaled(10000); !documentHandle && Date.now() < until;) {
      documentHandle = (await session.command("GET", "/window/handles")).find((handle) => !handles.includes(handle));
      if (!documentHandle) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.ok(documentHandle, "the document window opened");
    const report = await inDocument(REPORT, { wait: true });
    assert.match(report.origin, DOCUMENT_ORIGIN);
    assert.deepEqual(report, {
      origin: report.origin,
      ownScriptRan: false,
      opener: "null",
      ownHost: "undefined",
      handler: "undefined",
    });
    // The editor keeps its bridge, through the relay only: its own world has no handler either.
    assert.deepEqual(
      await session.execute(
        "return [typeof window.__QUILLSPAN_HOST__.core.invoke, typeof window.webkit?.messageHandlers?.quillspanInvoke]",
      ),
      ["function", "undefined"],
    );
  });

  test("a document window connects nowhere and opens a web address only from the user's click", async () => {
    assert.equal(
      await inDocument(`try { await fetch(location.href); return "fetched"; } catch { return "refused"; }`, {
        async: true,
      }),
      "refused",
      "the document's policy allows no connection",
    );
    const address = "https://example.invalid/from-a-document";
    const refusal = `refused to open ${address} from a document window without the user's click`;
    const seen = driver.output.split(refusal).length;
    await inDocument(`window.open(${JSON.stringify(address)}); return true;`);
    assert.ok(await waitForOutput(refusal, seen), `the host refused the script's window:\n${driver.output}`);
    assert.ok(
      !driver.output.includes(`${address}'`) && !/Failed.*example\.invalid/.test(driver.output),
      "nothing tried to hand the address to the system",
    );
  });

  test("a message posted from a document window reaches no handler", async () => {
    await session.executeAsync(`
      window.__heard = [];
      await window.__QUILLSPAN_HOST__.event.listen("probe", (message) => window.__heard.push(message.payload));`);
    const before = dropped();
    assert.equal(await inDocument(POST_FROM_DOCUMENT), true);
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
    const { origin } = await inDocument(REPORT, { wait: true });
    const url = await session.execute("return window.__isolationUrl");
    const hostRefusal = `refused a document window's navigation to ${EDITOR}`;
    // [who asks, where it runs, the address, what says it was refused]: the
    // host's document policy, or WebKit itself: the editor may not navigate
    // a window cut off from it, and the document's origin may not load an
    // object URL of the editor's.
    const attempts = [
      [
        "the editor's page",
        "editor",
        EDITOR,
        `Unsafe JavaScript attempt to initiate navigation for frame with URL '${origin}/'`,
      ],
      ["the document itself", "document", EDITOR, hostRefusal],
      [
        "the document, to the object URL it was opened on",
        "document",
        url,
        `Not allowed to load local resource: ${url}`,
      ],
    ];
    for (const [who, where, address, refusal] of attempts) {
      const seen = driver.output.split(refusal).length;
      const target = where === "editor" ? "window.__isolationWindow.location" : "location";
      const script = `setTimeout(() => { ${target}.href = ${JSON.stringify(address)}; }, 0); return true;`;
      await (where === "editor" ? session.execute(script) : inDocument(script));
      const found = await waitForOutput(refusal, seen);
      assert.ok(found, `${who}: "${refusal}" is in the output`);
      const after = await inDocument(REPORT, { wait: true });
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
