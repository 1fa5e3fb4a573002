// The program's start-up as its own trace shows it (QUILLSPAN_TRACE_STARTUP):
// the steps in their order, and every file of the page served once. A
// webview that keeps nothing it fetched asks the store again for every
// script and style sheet its preload scanner already fetched, which doubles
// the requests and decompressions before the page can show.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { startProgram } from "./support/program.mjs";
import { scaled } from "../support/timing.mjs";

const STEPS = [
  "main",
  "application context built",
  "display open",
  "web context ready",
  "windows created",
  "page requested",
];

// [{ms, event}] from the program's trace lines.
function traceLines(output) {
  const lines = [];
  for (const [, ms, event] of output.matchAll(/^quillspan-trace (\d+(?:\.\d+)?) (.*)$/gm)) {
    lines.push({ ms: Number(ms), event });
  }
  return lines;
}

// {status, bytes, path} of each "serve" line.
function served(lines) {
  return lines
    .filter((line) => line.event.startsWith("serve "))
    .map((line) => {
      const [, status, bytes, , path] = line.event.split(" ");
      return { status: Number(status), bytes: Number(bytes), path };
    });
}

describe("desktop start-up", { timeout: scaled(120000) }, () => {
  let driver;
  let session;
  let lines;
  let loaded;

  before(async () => {
    ({ driver, session } = await startProgram({ env: { QUILLSPAN_TRACE_STARTUP: "1" } }));
    // What the markup fetches, as the served paths the trace names.
    loaded = await session.execute(`
      return [
        ...Array.from(document.querySelectorAll("script[src]"), (node) => node.src),
        ...Array.from(document.querySelectorAll("link[rel=stylesheet], link[rel=modulepreload]"), (node) => node.href),
      ].filter((url) => url.startsWith(location.origin)).map((url) => url.slice(location.origin.length));`);
    lines = traceLines(driver.output);
  });

  after(async () => {
    await driver?.stop();
  });

  test("the trace names the start-up steps in their order, with times that only grow", () => {
    const steps = lines.filter((line) => STEPS.includes(line.event));
    assert.deepEqual(
      steps.map((line) => line.event),
      STEPS,
    );
    for (let i = 1; i < lines.length; i++)
      assert.ok(lines[i].ms >= lines[i - 1].ms, JSON.stringify(lines.slice(i - 1, i + 1)));
    assert.ok(steps[0].ms > 0);
  });

  test("the page is the first file served, after the page was requested", () => {
    const requested = lines.findIndex((line) => line.event === "page requested");
    const first = lines.findIndex((line) => line.event.startsWith("serve "));
    assert.ok(first > requested, `first serve at line ${first}, page requested at ${requested}`);
    assert.deepEqual(served(lines)[0], { ...served(lines)[0], status: 200, path: "/index.html" });
  });

  test("the editor's own modules arrive in one file, asked for only after every file of the markup", () => {
    const paths = served(lines).map((file) => file.path);
    const modules = paths.filter((path) => path.startsWith("/js/") && !loaded.includes(path));
    assert.deepEqual(modules, ["/js/editor.js"]);
    assert.ok(loaded.includes("/js/start-up.js"));
    // The start-up module imports the editor after the load event, and the
    // editor the rendering library: neither is in the markup, and neither
    // is asked for before the last file the markup loads was served.
    const lastOfMarkup = Math.max(...loaded.map((path) => paths.indexOf(path)));
    for (const late of ["/js/editor.js", "/pdf.mjs"]) {
      assert.ok(!loaded.includes(late), `${late} is in the markup`);
      assert.ok(paths.indexOf(late) > lastOfMarkup, `${late} was served before the markup's ${paths[lastOfMarkup]}`);
    }
  });

  test("every script, style sheet and module of the page is served, each once", () => {
    const files = served(lines);
    const paths = files.map((file) => file.path);
    // 15 style sheets, 12 scripts and the module preloads.
    assert.ok(loaded.length > 25, `the markup loads ${loaded.length} files`);
    for (const path of loaded) assert.ok(paths.includes(path), `${path} was not served`);
    const counts = new Map();
    for (const path of paths) counts.set(path, (counts.get(path) ?? 0) + 1);
    const repeated = [...counts].filter(([, count]) => count > 1);
    assert.deepEqual(repeated, []);
    assert.deepEqual(
      files.filter((file) => file.status !== 200),
      [],
    );
  });
});
