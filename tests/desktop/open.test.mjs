// Opening documents in the real desktop program under Xvfb: files chosen
// through the page's file input are rendered with the shared worker, the
// character maps, standard fonts and registry fonts the page fetches come
// from the embedded store, images turn upright, and the editing layout
// holds together in both themes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const staged = join(root, "build/public");
const fixtures = join(root, "tests/fixtures/documents");
const screenshots = join(root, "build/test-results/desktop-open");
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";
const OPEN_TIMEOUT_MS = 60000;
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// Fills the page's hidden file input, as the system open panel would.
async function chooseFiles(session, names) {
  const element = await session.command("POST", "/element", { using: "css selector", value: "#file-input" });
  await session.command("POST", `/element/${element[ELEMENT_KEY]}/value`, {
    text: names.map((name) => join(fixtures, name)).join("\n"),
  });
}

function waitForPages(session, count) {
  return session.waitFor(
    `
    const overlay = document.getElementById("loading-overlay");
    return document.querySelectorAll("#pdf-container .page").length === ${count} &&
      getComputedStyle(overlay).display === "none" && window.__marramPagesLoading === false;`,
    { timeoutMs: OPEN_TIMEOUT_MS },
  );
}

// The colour at fractions (fx, fy) of visible page `num`'s canvas.
function canvasPixel(session, num, fx, fy) {
  return session.execute(`
    const canvas = document.querySelector('#pdf-container .page[data-page-num="${num}"] canvas');
    const probe = document.createElement("canvas");
    probe.width = probe.height = 1;
    const context = probe.getContext("2d");
    context.drawImage(canvas, Math.floor(canvas.width * ${fx}), Math.floor(canvas.height * ${fy}), 1, 1, 0, 0, 1, 1);
    return Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3));`);
}

const near = (rgb, expected) => rgb.every((value, index) => Math.abs(value - expected[index]) <= 40);

async function newFile(session) {
  await session.execute('document.getElementById("new-file-btn").click()');
  await session.waitFor('return getComputedStyle(document.getElementById("dropzone")).display === "flex"');
}

describe("opening documents in the desktop program", { timeout: scaled(240000) }, () => {
  let driver;
  let session;

  before(async () => {
    // Run a copy from an empty folder: everything must come from the executable.
    ({ driver, session } = await startProgram({
      copyBinary: true,
      ready: "typeof window.__QUILLSPAN_TEST__?.loadPdf === 'function'",
    }));
  });

  after(async () => {
    await driver?.stop();
  });

  test("a chosen PDF renders with the shared worker and the store's maps and fonts", async () => {
    // The rendering library reads its resources with XMLHttpRequest on a
    // custom scheme; keep what each request answered.
    await session.execute(`
      window.__resourceReads = [];
      const open = XMLHttpRequest.prototype.open;
      XMLHttpRequest.prototype.open = function (method, url, ...rest) {
        this.addEventListener("loadend", () => {
          const body = this.response instanceof ArrayBuffer ? new Uint8Array(this.response) : null;
          window.__resourceReads.push({ url: new URL(url, location.href).href, status: this.status, body });
        });
        return open.call(this, method, url, ...rest);
      };`);
    await chooseFiles(session, ["resource-fonts.pdf"]);
    await waitForPages(session, 1);
    // The registry face of the document's Helvetica loads in the background;
    // a face whose file came back as anything else would end in "error".
    await session.waitFor(
      `return [...document.fonts].some((face) => face.status === "loaded" &&
      face.family.replace(/"/g, "") === "helvetica-regular");`,
      { timeoutMs: 20000 },
    );
    const state = await session.executeAsync(`
      const reads = {};
      for (const { url, status, body } of window.__resourceReads) {
        const digest = body ? new Uint8Array(await crypto.subtle.digest("SHA-256", body)) : new Uint8Array();
        reads[url] = { status, sha: Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("") };
      }
      return {
        reads,
        text: document.querySelector("#pdf-container .textLayer").textContent,
        shared: window.currentPdf._transport.messageHandler.comObj === window.pdfjsLib.GlobalWorkerOptions.workerPort,
        worker: window.pdfjsLib.GlobalWorkerOptions.workerPort instanceof Worker,
        state: document.querySelector("#pdf-container .page").dataset.canvasRenderState,
        preloaded: [...document.querySelectorAll("#font-preload span")].map((span) => span.style.fontFamily),
      };`);
    assert.equal(state.shared, true);
    assert.equal(state.worker, true);
    assert.equal(state.state, "rendered");
    // The Japanese text decodes only through the predefined character map.
    assert.match(state.text, /あいう/);
    assert.ok(state.preloaded.includes("helvetica-regular"), `preloaded: ${state.preloaded.join(", ")}`);
    const expected = ["/web/cmaps/UniJIS-UCS2-H.bcmap", "/web/standard_fonts/FoxitDingbats.pfb"];
    for (const path of expected) {
      const read = state.reads[`quillspan://localhost${path}`];
      assert.ok(read, `${path} was not read; reads: ${Object.keys(state.reads).join(", ")}`);
      assert.equal(read.status, 200, path);
      assert.equal(read.sha, sha256(readFileSync(join(staged, path))), path);
    }
    await newFile(session);
  });

  test("a PDF and a photo chosen together merge, the photo upright", async () => {
    await chooseFiles(session, ["text-2-pages.pdf", "photo-orientation-6.jpg"]);
    await waitForPages(session, 3);
    const sizes = await session.execute(`return [...document.querySelectorAll("#pdf-container .page")]
      .map((box) => [Math.round(parseFloat(box.style.width)), Math.round(parseFloat(box.style.height))]);`);
    assert.deepEqual(sizes, [
      [816, 1056],
      [816, 1056],
      [792, 1056],
    ]);
    assert.ok(near(await canvasPixel(session, 3, 0.5, 0.25), [255, 0, 0]), "top half of the photo is not red");
    assert.ok(near(await canvasPixel(session, 3, 0.5, 0.75), [0, 0, 255]), "bottom half of the photo is not blue");
    await newFile(session);
  });

  test("the editing layout holds together in both themes", async () => {
    mkdirSync(screenshots, { recursive: true });
    await chooseFiles(session, ["form-text-field.pdf"]);
    await waitForPages(session, 1);
    for (const theme of ["light", "dark"]) {
      await session.execute("window.__QUILLSPAN_TEST__.applyTheme(arguments[0])", [theme]);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const layout = await session.execute(`
        const rect = (selector) => document.querySelector(selector).getBoundingClientRect();
        const page = rect("#pdf-container .page");
        const toolbar = rect(".toolbar");
        const field = document.querySelector("#pdf-container .annotationLayer input");
        const fieldRect = field.getBoundingClientRect();
        return {
          pageBelowToolbar: page.top >= toolbar.bottom,
          centred: Math.abs((page.left + page.right) / 2 - innerWidth / 2) < 20,
          pageColour: getComputedStyle(document.querySelector("#pdf-container .page canvas")).backgroundColor,
          fieldOnPage: fieldRect.left > page.left && fieldRect.right < page.right && fieldRect.top > page.top,
          fieldValue: field.value,
        };`);
      assert.deepEqual(
        layout,
        {
          pageBelowToolbar: true,
          centred: true,
          pageColour: "rgb(255, 255, 255)",
          fieldOnPage: true,
          fieldValue: "Prefilled",
        },
        theme,
      );
      // The screen as X shows it (the window fills it): the driver's
      // snapshot of a dark page never completes when the webview paints in
      // software.
      execFileSync("import", ["-window", "root", join(screenshots, `editing-${theme}.png`)]);
    }
    await session.execute("window.__QUILLSPAN_TEST__.applyTheme('light')");
  });

  test("the open logged no error to the console", () => {
    assert.doesNotMatch(driver.output, /CONSOLE [A-Z]+ ERROR/);
  });
});
