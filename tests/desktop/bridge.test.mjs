// The command bridge, the access table, the host scripts and the file
// dialog commands in the real desktop program under Xvfb, driven through
// WebKitWebDriver; native dialogs are answered with xdotool.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { invokeCommand } from "./support/invoke.mjs";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";
import { pressKeys, programWindows, sleep, typeText, waitForNewWindow, waitForWindowGone } from "./bridge-x11.mjs";

// Starts a command without waiting; its outcome lands in window.__outcomes.
const START = `window.__outcomes = window.__outcomes || [];
  const [tag, name, callArgs] = arguments;
  window.__QUILLSPAN_HOST__.core.invoke(name, callArgs).then(
    (value) => window.__outcomes.push({ tag, value }),
    (error) => window.__outcomes.push({ tag, error }));`;

describe("command bridge", { timeout: scaled(180000) }, () => {
  let driver;
  let session;
  let folder;
  let mainWindow;

  const invoke = (name, args = {}) => invokeCommand(session, name, args);
  const start = (tag, name, args) => session.execute(START, [tag, name, args]);
  const outcomes = (count) =>
    session.waitFor(`return (window.__outcomes || []).length >= ${count} && window.__outcomes`);

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "quillspan-bridge-"));
    ({ driver, session } = await startProgram());
    mainWindow = programWindows();
    assert.equal(mainWindow.length, 1);
  });

  after(async () => {
    await driver?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("invoke answers an application command and a granted host command", async () => {
    const tesseract = spawnSync("sh", ["-c", "command -v tesseract"]).status === 0;
    const ocr = await invoke("is_ocr_available");
    assert.deepEqual(ocr, { ok: { available: tesseract, platform: "linux", engine: "tesseract" } });
    // Field order is part of the answer.
    assert.deepEqual(Object.keys(ocr.ok), ["available", "platform", "engine"]);
    assert.deepEqual(await invoke("plugin:app|version"), { ok: "1.0.19" });
    assert.deepEqual(await invoke("plugin:path|join", { paths: ["/a", "b", "../c.pdf"] }), { ok: "/a/c.pdf" });
  });

  test("argument errors, unknown names and refusals reject with their exact texts", async () => {
    assert.deepEqual(await invoke("save_file_dialog", { data: "" }), {
      error:
        "invalid args `suggestedName` for command `save_file_dialog`: command save_file_dialog missing required key suggestedName",
    });
    assert.deepEqual(await invoke("Save_file_dialog"), { error: "Command Save_file_dialog not found" });
    assert.deepEqual(await invoke("plugin:fs|read_file", { path: "/etc/hostname" }), {
      error: "Command plugin:fs|read_file not allowed by ACL",
    });
    assert.deepEqual(await invoke("plugin:image|from_path", { path: "/usr/share/pixmaps/debian-logo.png" }), {
      error: "Command plugin:image|from_path not allowed by ACL",
    });
    const viaMember = await session.executeAsync(
      "return window.__QUILLSPAN_HOST__.fs.readTextFile('/etc/hostname').then((t) => ({ t }), (error) => ({ error }))",
    );
    assert.deepEqual(viaMember, { error: "Command plugin:fs|read_text_file not allowed by ACL" });
    assert.equal(programWindows().length, 1, "no panel opened");
  });

  test("a bridge message without the invoke key runs nothing", async () => {
    await session.executeAsync(`
      window.__heard = [];
      await window.__QUILLSPAN_HOST__.event.listen("probe", (message) => window.__heard.push(message.payload));`);
    await session.execute(`
      const post = (message) =>
        document.dispatchEvent(new CustomEvent("quillspanInvoke", { detail: JSON.stringify(message) }));
      post({ id: 900001, cmd: "plugin:event|emit", args: { event: "probe", payload: "keyless" } });
      post({ key: "0".repeat(32), id: 900002, cmd: "plugin:event|emit", args: { event: "probe", payload: "wrong key" } });
      post({ id: 900003, cmd: "save_file_dialog", args: { data: "", suggestedName: "keyless.bin" } });`);
    await sleep(1000);
    assert.equal(programWindows().length, 1, "no panel opened");
    assert.deepEqual(await session.execute("return window.__heard"), []);
    await invoke("plugin:event|emit", { event: "probe", payload: "with key" });
    assert.deepEqual(await session.waitFor("return window.__heard.length && window.__heard"), ["with key"]);
  });

  test("a page script that knows the run's key cannot bring the host down with a deep message", async () => {
    await session.executeAsync(`
      window.__deep = [];
      await window.__QUILLSPAN_HOST__.event.listen("deep-probe", (message) => window.__deep.push(typeof message.payload));`);
    // The key crosses the page's document in every message; a script there
    // can read it and send messages of its own.
    await session.execute(`
      let key = null;
      document.addEventListener("quillspanInvoke", (event) => (key ??= JSON.parse(event.detail).key));
      window.__QUILLSPAN_HOST__.core.invoke("plugin:app|version");
      const nested = (levels) => "[".repeat(levels) + "]".repeat(levels);
      for (const [id, levels] of [[900101, 100000], [900102, 510]]) {
        const text = '{"key":' + JSON.stringify(key) + ',"id":' + id +
          ',"cmd":"plugin:event|emit","args":{"event":"deep-probe","payload":' + nested(levels) + '}}';
        document.dispatchEvent(new CustomEvent("quillspanInvoke", { detail: text }));
      }`);
    // Only the message within the bound (510 levels and the message's two) is emitted.
    assert.deepEqual(await session.waitFor("return window.__deep.length && window.__deep"), ["object"]);
    assert.deepEqual(await invoke("plugin:app|version"), { ok: "1.0.19" }, "the host still answers");
  });

  test("alert returns before its dialog closes", async () => {
    // The script answers while the dialog is still open: a blocking alert
    // would hold the answer until the dialog below is pressed away.
    const answered = await session.execute("alert('Saved to disk'); return 'answered'");
    assert.equal(answered, "answered");
    const dialog = await waitForNewWindow(mainWindow);
    pressKeys(dialog, "Return");
    await waitForWindowGone(dialog);
  });

  test("confirm and prompt answered with Cancel give false and null", async () => {
    for (const [script, expected] of [
      ["window.__answer = confirm('Start a new file?')", false],
      ["window.__answer = prompt('QR code text', 'preset')", null],
    ]) {
      await session.execute(`window.__answer = 'pending'; setTimeout(() => { ${script}; }, 0);`);
      // The page's script waits inside the dialog: no WebDriver call until it is answered.
      const dialog = await waitForNewWindow(mainWindow);
      pressKeys(dialog, "Escape");
      await waitForWindowGone(dialog);
      assert.equal(await session.execute("return window.__answer"), expected, script);
    }
  });

  test("prompt answered with OK gives the typed text", async () => {
    await session.execute(
      "window.__answer = 'pending'; setTimeout(() => { window.__answer = prompt('Name', 'x'); }, 0);",
    );
    const dialog = await waitForNewWindow(mainWindow);
    pressKeys(dialog, "ctrl+a", "BackSpace");
    typeText(dialog, "Ada Lovelace");
    pressKeys(dialog, "Return");
    await waitForWindowGone(dialog);
    assert.equal(await session.execute("return window.__answer"), "Ada Lovelace");
  });

  test("save_file_dialog writes exactly the decoded bytes through the GTK save panel", async () => {
    const bytes = Buffer.from([0x25, 0x50, 0x44, 0x46, 0x00, 0xff, 0x0a, 0x80, ...Buffer.from(" binary tail")]);
    const expected = join(folder, "expected.bin");
    writeFileSync(expected, bytes);
    const target = join(folder, "saved.bin");
    await session.execute("window.__outcomes = []");
    await start("save", "save_file_dialog", { data: bytes.toString("base64"), suggestedName: "report.bin" });
    const panel = await waitForNewWindow(mainWindow);
    pressKeys(panel, "ctrl+a");
    typeText(panel, target);
    pressKeys(panel, "Return");
    await waitForWindowGone(panel);
    const [outcome] = await outcomes(1);
    assert.deepEqual(outcome, { tag: "save", value: { success: true, path: target } });
    execFileSync("cmp", [expected, target]);
  });

  test("a cancelled save panel answers success false and writes nothing", async () => {
    const before = readdirSync(folder).sort();
    await session.execute("window.__outcomes = []");
    await start("cancel", "save_file_dialog", { data: "aGk=", suggestedName: "never.txt" });
    const panel = await waitForNewWindow(mainWindow);
    pressKeys(panel, "Escape");
    await waitForWindowGone(panel);
    const [outcome] = await outcomes(1);
    assert.deepEqual(outcome, { tag: "cancel", value: { success: false, path: "" } });
    assert.deepEqual(readdirSync(folder).sort(), before);
  });

  test("two tasks answer in the order they finish", async () => {
    await session.execute("window.__outcomes = []");
    await start("first", "save_pdf_dialog", { data: "", suggestedName: "first.pdf" });
    const first = await waitForNewWindow(mainWindow);
    await start("second", "save_pdf_dialog", { data: "", suggestedName: "second.pdf" });
    const second = await waitForNewWindow([...mainWindow, first]);
    pressKeys(second, "Escape");
    await waitForWindowGone(second);
    await outcomes(1);
    pressKeys(first, "Escape");
    await waitForWindowGone(first);
    const done = await outcomes(2);
    assert.deepEqual(
      done.map((o) => o.tag),
      ["second", "first"],
    );
  });

  test("an object URL opened by a click gets a document window without the bridge", async () => {
    const handles = await session.command("GET", "/window/handles");
    await session.execute(`
      const button = document.createElement("button");
      button.id = "open-document";
      button.textContent = "open";
      button.style = "position: fixed; top: 60px; left: 60px; z-index: 2147483647";
      button.onclick = () => {
        const html = new Blob(["<p id=shown>exported document</p>"], { type: "text/html" });
        window.__opened = window.open(URL.createObjectURL(html), "_blank");
      };
      document.body.appendChild(button);`);
    const element = await session.command("POST", "/element", { using: "css selector", value: "#open-document" });
    await session.command("POST", `/element/${Object.values(element)[0]}/click`, {});
    // The document shows on an origin of its own, which the editor cannot
    // script: what it holds is read inside the window itself.
    await session.waitFor("return window.__opened != null");
    const main = await session.command("GET", "/window");
    let added = [];
    for (const until = Date.now() + scaled(10000); added.length === 0 && Date.now() < until; await sleep(100))
      added = (await session.command("GET", "/window/handles")).filter((handle) => !handles.includes(handle));
    assert.equal(added.length, 1, "one document window opened");
    await session.command("POST", "/window", { handle: added[0] });
    const opened = await session.waitFor(
      "return document.getElementById('shown') && " +
        "[location.protocol, typeof window.__QUILLSPAN_HOST__, typeof window.__quillspanBridgeAnswer, " +
        "typeof window.webkit?.messageHandlers?.quillspanInvoke]",
    );
    // The window is cut off from the editor, which can no longer close it:
    // it is closed as its user would.
    await session.command("DELETE", "/window");
    await session.command("POST", "/window", { handle: main });
    assert.deepEqual(opened, ["quillspan-document:", "undefined", "undefined", "undefined"]);
    await session.execute("document.getElementById('open-document').remove()");
    await session.waitFor("return window.__opened.closed");
  });

  test("downloads are saved in the download folder under plain, unique names", async () => {
    await session.execute(`
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob(["first"]));
      link.download = "../../outside/report.txt";
      document.body.appendChild(link);
      link.click();
      setTimeout(() => {
        link.href = URL.createObjectURL(new Blob(["second"]));
        link.click();
        link.remove();
      }, 500);`);
    const downloads = join(driver.home, "Downloads");
    const deadline = Date.now() + 10000;
    let names = [];
    while (Date.now() < deadline && names.length < 2) {
      await sleep(200);
      try {
        names = readdirSync(downloads)
          .filter((n) => !n.endsWith(".wkdownload"))
          .sort();
      } catch {
        names = [];
      }
    }
    assert.deepEqual(names, ["report (1).txt", "report.txt"]);
    assert.deepEqual(names.map((n) => readFileSync(join(downloads, n), "utf8")).sort(), ["first", "second"]);
    assert.deepEqual(
      readdirSync(driver.home).filter((n) => n === "outside"),
      [],
    );
  });

  test("a link to a file: address opens nothing", async () => {
    const handles = await session.command("GET", "/window/handles");
    await session.execute(`
      const link = document.createElement("a");
      link.href = "file:///etc/hostname";
      link.target = "_blank";
      link.textContent = "local file";
      document.body.appendChild(link);
      link.click();
      link.remove();`);
    await sleep(1000);
    assert.deepEqual(await session.command("GET", "/window/handles"), handles);
    assert.deepEqual(programWindows(), mainWindow);
    assert.equal(await session.url(), "quillspan://localhost/index.html");
  });
});
