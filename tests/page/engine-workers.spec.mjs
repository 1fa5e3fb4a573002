// The engine workers after a failure: a worker whose script fails to load,
// or whose script dies, is dropped, so the next request of the export
// starts a new worker and gets its answer instead of waiting forever. The
// worker scripts are served by the test: the first request of each fails,
// later ones get a small engine that answers with the bytes it was sent.
import { test, expect } from "./support/fixtures.mjs";

// Bytes the stand-in engines send back; the request must end with them.
const INPUT = "%PDF-1.7 engine worker request";
// How long the test lets a request run before it calls it hung.
const HUNG_AFTER_MS = 10_000;

const ECHO_REDACTION = `self.onmessage = (event) => {
  self.postMessage({ type: "engineReport", report: { operation: "rectRedact", status: "ok" } });
  self.postMessage({ buffer: event.data.fileBuffer });
};`;
const ECHO_TEXT_REWRITE = `self.onmessage = (event) => {
  self.postMessage({ type: "engineReport", report: { operation: "textRewrite", status: "ok" } });
  self.postMessage({ type: "success", redactedPdf: event.data.pdfData });
};`;

const cases = [
  {
    worker: "the redaction worker",
    script: "**/redaction-worker.js*",
    failOnce: (route) => route.abort("connectionrefused"),
    working: ECHO_REDACTION,
    request: "redactRectangles",
    failure: /^Redaction Worker Failed: Unknown error$/,
  },
  {
    worker: "the text-rewrite worker",
    script: "**/pdf_worker.js*",
    failOnce: (route) =>
      route.fulfill({ contentType: "text/javascript", body: 'throw new Error("engine start failed");' }),
    working: ECHO_TEXT_REWRITE,
    request: "rewriteText",
    failure: /^pdf_worker error: .*engine start failed/,
  },
];

// Runs in the page: two requests one after the other through the export's
// own request functions, the engine switched on for them; each answers
// {bytes} or {error}, or {hung} when no answer came in time.
async function twoRequests([request, input, hungAfter]) {
  const { getPdfWorker, getRedactionWorker } = await import("/js/render/engine-workers.js");
  const { redactRectangles } = await import("/js/export/redaction-boxes.js");
  const { rewriteText } = await import("/js/export/text-removals.js");
  const bytes = () => new TextEncoder().encode(input).buffer;
  const send = {
    redactRectangles: () =>
      redactRectangles(getRedactionWorker, bytes(), [{ pageNum: 1, pageHeight: 792, rects: [] }], {
        engineMode: "next",
        availability: { rectRedact: true },
      }),
    rewriteText: () =>
      rewriteText(getPdfWorker(), bytes(), [{ text: "a", replacement: "", occurrence: 1 }], {
        engineMode: "next",
      }),
  }[request];
  const once = () => {
    let timer;
    const hung = new Promise((resolve) => {
      timer = setTimeout(() => resolve({ hung: true }), hungAfter);
    });
    const answer = send().then(
      (output) => ({ bytes: new TextDecoder().decode(output) }),
      (error) => ({ error: error.message }),
    );
    return Promise.race([answer, hung]).finally(() => clearTimeout(timer));
  };
  const first = await once();
  const second = await once();
  return { first, second };
}

for (const { worker, script, failOnce, working, request, failure } of cases) {
  test(`${worker} that failed once is replaced and the next request succeeds`, async ({ page, pageProblems }) => {
    let fetches = 0;
    await page.route(script, (route) => {
      fetches += 1;
      return fetches === 1 ? failOnce(route) : route.fulfill({ contentType: "text/javascript", body: working });
    });
    await page.goto("/index.html");
    await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
    const { first, second } = await page.evaluate(twoRequests, [request, INPUT, HUNG_AFTER_MS]);
    expect(first.error).toMatch(failure);
    expect(second).toEqual({ bytes: INPUT });
    expect(fetches).toBe(2);
    const reports = await page.evaluate(() => window.__QUILLSPAN_LAST_ENGINE_REPORTS.map((report) => report.operation));
    expect(reports).toEqual([request === "rewriteText" ? "textRewrite" : "rectRedact"]);
    // Besides the failed script (a failed request or an uncaught worker
    // error) only the report store's own log line of the report shows.
    const expected = /request failed: .*redaction-worker|engine start failed|\[PDF-ENGINE-REPORT\]/;
    expect(pageProblems.filter((line) => !expected.test(line))).toEqual([]);
  });
}

// The real workers with their real engines, whose engine bundle fails to
// load once: the failed import is not kept for the worker's life, so the
// next request imports the bundle again and is answered with a PDF.
const bundleCases = [
  { worker: "the redaction worker", bundle: "**/lib/zez-aduz/redaction-browser.js*", request: "redactRectangles" },
  { worker: "the text-rewrite worker", bundle: "**/lib/zez-aduz/text-rewrite-browser.js*", request: "rewriteText" },
];

// Runs in the page: two requests through the export's own request
// functions on `pdf` (the document's bytes), each answering {pdf: whether
// the answer is a PDF} or {error}.
async function twoRealRequests([request, pdf]) {
  const { getPdfWorker, getRedactionWorker } = await import("/js/render/engine-workers.js");
  const { redactRectangles } = await import("/js/export/redaction-boxes.js");
  const { rewriteText } = await import("/js/export/text-removals.js");
  const bytes = () => new Uint8Array(pdf).buffer;
  const send = {
    redactRectangles: () =>
      redactRectangles(
        getRedactionWorker,
        bytes(),
        [{ pageNum: 1, pageHeight: 792, rects: [{ startX: 50, startY: 50, w: 100, h: 40 }] }],
        { engineMode: "next", availability: { rectRedact: true } },
      ),
    rewriteText: () =>
      rewriteText(getPdfWorker(), bytes(), [{ text: "Page", replacement: "", occurrence: 1 }], { engineMode: "next" }),
  }[request];
  const once = () =>
    send().then(
      (output) => ({ pdf: new TextDecoder().decode(new Uint8Array(output).slice(0, 5)) === "%PDF-" }),
      (error) => ({ error: error.message }),
    );
  const first = await once();
  const second = await once();
  return { first, second };
}

for (const { worker, bundle, request } of bundleCases) {
  test(`${worker} whose engine bundle failed to load once imports it again for the next request`, async ({ page }) => {
    const { readFileSync } = await import("node:fs");
    const pdf = [...readFileSync(new URL("../fixtures/documents/text-2-pages.pdf", import.meta.url))];
    let fetches = 0;
    await page.route(bundle, (route) => {
      fetches += 1;
      return fetches === 1 ? route.abort("connectionrefused") : route.fallback();
    });
    await page.goto("/index.html");
    await page.waitForFunction(() => Array.isArray(window.__QUILLSPAN_TEST__?.toolbarButtons));
    const { first, second } = await page.evaluate(twoRealRequests, [request, pdf]);
    expect(first.error).toBeTruthy();
    expect(second).toEqual({ pdf: true });
    expect(fetches).toBe(2);
  });
}
