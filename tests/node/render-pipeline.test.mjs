// Pieces of the rendering pipeline that need no DOM: the per-canvas render
// queue (against a fake library page), which pages render at load, span
// colours, the link service, the engine-report store and engine modes, and
// the engine worker getters (against a fake Worker).
import { test } from "node:test";
import assert from "node:assert/strict";

globalThis.window = globalThis;
window.location = new URL("http://127.0.0.1/index.html");
const { renderPdfPageOnCanvas, pageCanvasRenderParams } = await import("../../public/js/render/canvas-render.js");
const { rendersAtLoad, pageModeClass } = await import("../../public/js/render/page-build.js");
const { sourceColorOf } = await import("../../public/js/render/text-layer.js");
const { SimpleLinkService } = await import("../../public/js/render/link-service.js");
const reports = await import("../../public/js/render/engine-reports.js");
const { useClassicGlobals } = await import("../../public/js/wiring/classic-globals.js");

// A canvas whose 2D context logs its clears into `log` (shared with a page).
function fakeCanvas(log = []) {
  return {
    width: 1224,
    height: 1584,
    getContext: (kind) => (kind === "2d" ? { clearRect: (...area) => log.push(["clear", ...area]) } : null),
  };
}

// A library page whose renders finish when the test says so; it refuses a
// second render on a canvas that is still busy, as the library does. Each
// render request is logged into `log`.
function fakePage(log = []) {
  const busy = new Set();
  const tasks = [];
  const page = {
    tasks,
    render({ canvas, viewport }) {
      log.push(["render", viewport]);
      if (busy.has(canvas)) throw new Error("Cannot use the same canvas during multiple render() operations.");
      busy.add(canvas);
      let settle;
      const promise = new Promise((resolve, reject) => {
        settle = { resolve, reject };
      }).finally(() => busy.delete(canvas));
      const task = {
        viewport,
        promise,
        finish: () => settle.resolve(),
        fail: (error) => settle.reject(error),
        cancel() {
          const error = new Error("Rendering cancelled");
          error.name = "RenderingCancelledException";
          settle.reject(error);
        },
      };
      tasks.push(task);
      return task;
    },
  };
  return page;
}

const turn = () => new Promise((resolve) => setImmediate(resolve));

test("the newest render of a canvas wins; older ones end false without drawing", async () => {
  const page = fakePage();
  const canvas = fakeCanvas();
  const prepared = [];
  const first = renderPdfPageOnCanvas(page, canvas, { viewport: "v1" }, () => prepared.push("v1"));
  await turn();
  const second = renderPdfPageOnCanvas(page, canvas, { viewport: "v2" }, () => prepared.push("v2"));
  const third = renderPdfPageOnCanvas(page, canvas, { viewport: "v3" }, () => prepared.push("v3"));
  await turn();
  page.tasks.at(-1).finish();
  assert.deepEqual(await Promise.all([first, second, third]), [false, false, true]);
  assert.deepEqual(
    page.tasks.map((task) => task.viewport),
    ["v1", "v3"],
  );
  assert.deepEqual(prepared, ["v1", "v3"]);
});

test("a failed render rejects without blocking the next one on that canvas", async () => {
  const page = fakePage();
  const canvas = fakeCanvas();
  const failing = renderPdfPageOnCanvas(page, canvas, { viewport: "bad" });
  await turn();
  page.tasks[0].fail(new Error("broken page"));
  await assert.rejects(failing, /broken page/);
  const next = renderPdfPageOnCanvas(page, canvas, { viewport: "good" });
  await turn();
  page.tasks[1].finish();
  assert.equal(await next, true);
});

test("renders of different canvases run side by side", async () => {
  const page = fakePage();
  const a = renderPdfPageOnCanvas(page, fakeCanvas(), { viewport: "a" });
  const b = renderPdfPageOnCanvas(page, fakeCanvas(), { viewport: "b" });
  await turn();
  assert.equal(page.tasks.length, 2);
  page.tasks.forEach((task) => task.finish());
  assert.deepEqual(await Promise.all([a, b]), [true, true]);
});

test("the bitmap is taken right after the render is requested, within the same turn", async () => {
  // The library draws only once its worker answered, in a later task, so a
  // clear in the same turn as the request can never wipe a drawing.
  const log = [];
  const page = fakePage(log);
  const render = page.render;
  // What the library would do first once the request is out, at the earliest.
  page.render = (params) => {
    queueMicrotask(() => log.push(["library"]));
    return render(params);
  };
  const canvas = fakeCanvas(log);
  const prepared = renderPdfPageOnCanvas(page, canvas, { viewport: "v" }, () => log.push(["prepare"]));
  assert.deepEqual(log, [], "nothing runs before the canvas's turn");
  await turn();
  assert.deepEqual(log, [["prepare"], ["render", "v"], ["clear", 0, 0, 1224, 1584], ["library"]]);
  page.tasks[0].finish();
  assert.equal(await prepared, true);
  assert.equal(log.length, 4, "no clear after the drawing");
});

test("every page render draws annotations except live form fields", () => {
  // The library's ENABLE_FORMS mode, also without the library loaded.
  assert.equal(pageCanvasRenderParams("vp").annotationMode, 2);
  assert.equal(pageCanvasRenderParams("vp", { annotationMode: 0 }).annotationMode, 0);
});

test("documents above 80 pages render their first 6 canvases at load", () => {
  const cases = [
    [1, 1, true],
    [80, 80, true],
    [80, 81, false],
    [6, 81, true],
    [7, 81, false],
    [7, 300, false],
  ];
  for (const [page, count, expected] of cases) assert.equal(rendersAtLoad(page, count), expected, `${page}/${count}`);
  assert.equal(pageModeClass("default-mode"), "default-mode");
  assert.equal(pageModeClass("edit-text-mode"), "edit-text-mode");
  for (const other of [null, "text-mode", "box-mode"]) assert.equal(pageModeClass(other), "no-select");
});

test("span colours scale components of 1 or less by 255", () => {
  const cases = [
    [{ color: [1, 0.5, 0] }, "rgb(255, 128, 0)"],
    [{ color: [0, 0, 0] }, "rgb(0, 0, 0)"],
    [{ color: [200, 2.4, 1] }, "rgb(200, 2, 255)"],
    [{ color: new Uint8ClampedArray([10, 20, 30]) }, "rgb(10, 20, 30)"],
    [{ color: [1] }, "rgb(0, 0, 0)"],
    [{}, "rgb(0, 0, 0)"],
    [undefined, "rgb(0, 0, 0)"],
  ];
  for (const [item, expected] of cases) assert.equal(sourceColorOf(item), expected, JSON.stringify(item));
});

test("every external link opens in a new window; internal ones are not followed", () => {
  const service = new SimpleLinkService();
  for (const newWindow of [true, false, undefined]) {
    const link = {};
    service.addLinkAttributes(link, "https://example.com/a", newWindow);
    assert.deepEqual(link, {
      href: "https://example.com/a",
      title: "https://example.com/a",
      target: "_blank",
      rel: "noopener noreferrer nofollow",
    });
  }
  const empty = {};
  service.addLinkAttributes(empty, "", true);
  assert.deepEqual(empty, {});
  assert.equal(service.getDestinationHash(["page", 3]), "#");
  assert.equal(service.getAnchorUrl("#page=2"), "#");
  assert.equal(service.isPageVisible(7), true);
});

test("the report store keeps the last 100, stamped on arrival", () => {
  reports.ENGINE_REPORTS.length = 0;
  const warn = console.warn;
  const logged = [];
  console.warn = (...args) => logged.push(args);
  try {
    for (const ignored of [null, "text", 5, ["a"]]) assert.equal(reports.storeEngineReport(ignored), null);
    for (let n = 1; n <= 101; n++) reports.storeEngineReport({ operation: "optimize", n });
    const own = reports.storeEngineReport({ recordedAt: "kept", n: 102 });
    assert.equal(own.recordedAt, "kept");
  } finally {
    console.warn = warn;
  }
  const list = reports.ENGINE_REPORTS;
  assert.equal(list.length, 100);
  assert.deepEqual([list[0].n, list.at(-2).n], [3, 101]);
  assert.deepEqual(Object.keys(list[0]), ["recordedAt", "operation", "n"]);
  assert.ok(!Number.isNaN(Date.parse(list[0].recordedAt)));
  assert.equal(logged.length, 102);
  assert.equal(logged[0][0], "[PDF-ENGINE-REPORT]");
});

test("editor reports name their source and creation time first", () => {
  const record = reports.emitEditorEngineReport({ operation: "flatten", status: "ok" });
  assert.deepEqual(Object.keys(record), ["recordedAt", "source", "createdAt", "operation", "status"]);
  assert.equal(record.source, "desktop-editor");
});

test("the requested engine mode is next for the four engine operations only", () => {
  const shown = reports.windowPublication().values;
  assert.equal(shown.__QUILLSPAN_LAST_ENGINE_REPORTS, reports.ENGINE_REPORTS, "the window shows the store's own list");
  assert.deepEqual(shown.__QUILLSPAN_ENGINE_MODE, {
    optimize: "next",
    rectRedact: "next",
    flatten: "next",
    textRewrite: "next",
  });
  shown.__QUILLSPAN_ENGINE_MODE.optimize = "legacy";
  for (const key of ["optimize", "rectRedact", "flatten", "textRewrite"])
    assert.equal(reports.getRequestedEngineMode(key), "next");
  for (const key of ["ocr", "", "toString", undefined]) assert.equal(reports.getRequestedEngineMode(key), "legacy");
});

let madeWorkers = [];

test("engine workers are created once, on first use, from their versioned paths", async () => {
  const made = madeWorkers;
  window.Worker = class {
    constructor(url, options) {
      this.url = url;
      this.options = options;
      this.listeners = [];
      made.push(this);
    }
    addEventListener(type, listener) {
      this.listeners.push([type, listener]);
    }
    terminate() {
      this.terminated = true;
    }
  };
  // The desktop host from here on, for the tests of the workers below too.
  useClassicGlobals({ isDesktopApp: true });
  window.location = new URL("quillspan://localhost/index.html");
  const workers = await import("../../public/js/render/engine-workers.js");
  assert.equal(made.length, 0);
  const redaction = workers.getRedactionWorker();
  assert.equal(workers.getRedactionWorker(), redaction);
  const rewrite = workers.getPdfWorker();
  assert.equal(workers.getPdfWorker(), rewrite);
  assert.deepEqual(
    made.map((worker) => [worker.url, worker.options]),
    [
      ["quillspan://localhost/redaction-worker.js?v=2026-10-16-qa1", undefined],
      ["quillspan://localhost/pdf_worker.js?v=2026-10-16-qa1", undefined],
    ],
  );

  reports.ENGINE_REPORTS.length = 0;
  const warn = console.warn;
  console.warn = () => {};
  try {
    const [, onMessage] = rewrite.listeners.find(([type]) => type === "message");
    onMessage({ data: { type: "engineReport", report: { operation: "textRewrite", status: "ok" } } });
    onMessage({ data: { type: "progress" } });
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(
    reports.ENGINE_REPORTS.map((report) => report.operation),
    ["textRewrite"],
  );
  assert.equal(workers.engineWorkerUrl("/x.js"), "quillspan://localhost/x.js");
});

test("a worker that reports an error event is dropped, so the next request starts a new one", async () => {
  const workers = await import("../../public/js/render/engine-workers.js");
  const fire = (worker, type) => {
    for (const [kind, listener] of worker.listeners) if (kind === type) listener({ message: "script failed" });
  };
  for (const [get, path] of [
    [workers.getRedactionWorker, "redaction-worker.js"],
    [workers.getPdfWorker, "pdf_worker.js"],
  ]) {
    const dead = get();
    fire(dead, "error");
    assert.equal(dead.terminated, true);
    const next = get();
    assert.notEqual(next, dead);
    assert.equal(next.url, `quillspan://localhost/${path}?v=2026-10-16-qa1`);
    assert.equal(get(), next);
    // A late event of the dropped worker leaves its successor in place.
    fire(dead, "error");
    assert.equal(get(), next);
    assert.equal(next.terminated, undefined);
  }
});

test("the redaction worker is warmed up only when the build carries its engine", async () => {
  const workers = await import("../../public/js/render/engine-workers.js");
  window.requestIdleCallback = (callback) => callback();
  try {
    const cached = workers.getRedactionWorker();
    for (const [type, listener] of cached.listeners) if (type === "error") listener({ message: "gone" });
    const before = madeWorkers.length;
    workers.scheduleRedactionWorkerWarmup({ availability: { rectRedact: false } });
    assert.equal(madeWorkers.length, before, "a build without the redaction engine fetches nothing");
    assert.equal(workers.ENGINE_AVAILABILITY.rectRedact, true);
    workers.scheduleRedactionWorkerWarmup();
    assert.equal(madeWorkers.length, before + 1);
    assert.match(madeWorkers.at(-1).url, /\/redaction-worker\.js\?v=/);
    workers.scheduleRedactionWorkerWarmup({ availability: { rectRedact: true } });
    assert.equal(madeWorkers.length, before + 1, "once per page life");
  } finally {
    delete window.requestIdleCallback;
  }
});
