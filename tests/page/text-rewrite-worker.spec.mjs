// The text-rewrite worker as the page starts it: a request without usable
// text, a real removal through the engine bundle, and a bundle that fails
// to load, whose failure every later request repeats.
import { test, expect } from "./support/fixtures.mjs";
import { run } from "./export-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";

const REPORT_KEYS_ERROR = [
  "source",
  "createdAt",
  "operation",
  "inputBytes",
  "textCount",
  "replacementCount",
  "requestedMode",
  "engineUsed",
  "durationMs",
  "outputBytes",
  "status",
  "error",
];

// Runs in the page: posts each request to a fresh worker and collects every
// answer until a "success" or "error" one, per request (messages without a
// type, such as the rendering library's own start-up note inside the
// engine, are not answers and are passed over). A request's
// `pdfBytes` (a list of numbers) becomes its `pdfData` buffer.
async function exchange(requests) {
  const worker = new Worker("/pdf_worker.js?v=2026-10-16-qa1");
  const answers = [];
  for (const { pdfBytes, ...fields } of requests) {
    const request = pdfBytes ? { ...fields, pdfData: new Uint8Array(pdfBytes).buffer } : fields;
    answers.push(
      await new Promise((resolve) => {
        const seen = [];
        worker.onmessage = (event) => {
          const data = event.data;
          if (typeof data?.type !== "string") return;
          seen.push(
            data?.type === "success" ? { ...data, redactedPdf: Array.from(new Uint8Array(data.redactedPdf)) } : data,
          );
          if (data.type === "success" || data.type === "error") resolve(seen);
        };
        worker.postMessage(request);
      }),
    );
  }
  worker.terminate();
  return answers;
}

test("an empty request answers the engine report, then the no-text error", async ({ page, pageProblems }) => {
  await page.goto("/index.html");
  const [answers] = await page.evaluate(exchange, [{ type: "redact" }]);
  expect(answers.map((answer) => answer.type)).toEqual(["engineReport", "error"]);
  expect(answers[1].message).toBe("Error: No valid text to redact provided.");
  const { report } = answers[0];
  expect(Object.keys(report)).toEqual(REPORT_KEYS_ERROR);
  expect(report).toMatchObject({
    source: "staging-pdf-worker",
    operation: "textRewrite",
    inputBytes: 0,
    textCount: 0,
    replacementCount: 0,
    requestedMode: "next",
    engineUsed: "zez-aduz-text-rewrite",
    outputBytes: 0,
    status: "error",
    error: "No valid text to redact provided.",
  });
  expect(pageProblems).toEqual([]);
});

test("a failed engine load is kept: two requests fail with the same error and the bundle is fetched once", async ({
  page,
}) => {
  let fetches = 0;
  await page.route("**/lib/zez-aduz/text-rewrite-browser.js*", (route) => {
    fetches += 1;
    return route.fulfill({ contentType: "text/javascript", body: 'throw new Error("bundle broke");' });
  });
  await page.goto("/index.html");
  const request = {
    type: "redact",
    pdfBytes: [1, 2, 3, 4],
    textsToRedact: ["a"],
    replacementTexts: [""],
    nthOccurrences: ["1"],
  };
  const answers = await page.evaluate(exchange, [request, request]);
  for (const answer of answers) {
    expect(answer.map((item) => item.type)).toEqual(["engineReport", "error"]);
    expect(answer[1].message).toBe("Error: bundle broke");
    expect(answer[0].report).toMatchObject({ textCount: 1, replacementCount: 1, inputBytes: 4, status: "error" });
  }
  expect(fetches).toBe(1);
});

// A one-page document showing `text`, as a list of byte values.
function documentShowing(page, text) {
  return page.evaluate(async (words) => {
    const { PDFDocument, StandardFonts } = window.PDFLib;
    const doc = await PDFDocument.create();
    const font = await doc.embedFont(StandardFonts.Helvetica);
    doc.addPage([400, 200]).drawText(words, { x: 20, y: 100, size: 12, font });
    return Array.from(await doc.save());
  }, text);
}

test("removals through the engine bundle, fetched under its served name with its extension", async ({ page }) => {
  const requested = [];
  page.on("request", (request) => {
    if (request.url().includes("/lib/zez-aduz/")) requested.push(new URL(request.url()).pathname);
  });
  await page.goto("/index.html");
  const pdfBytes = await documentShowing(page, "keep REMOVE-ME keep REMOVE-ME end");
  // Occurrence 2 removes the second only; "0", "x" and "" name no
  // occurrence, so every one goes.
  const cases = [
    [["2"], "keep REMOVE-ME keep end"],
    [["0"], "keep keep end"],
    [["x"], "keep keep end"],
    [[""], "keep keep end"],
  ];
  const answers = await page.evaluate(
    exchange,
    cases.map(([nthOccurrences]) => ({
      type: "redact",
      pdfBytes,
      textsToRedact: ["REMOVE-ME"],
      replacementTexts: [""],
      nthOccurrences,
    })),
  );
  answers.forEach((answer, index) => {
    const [nth, expected] = cases[index];
    expect(
      answer.map((item) => item.type),
      String(nth),
    ).toEqual(["engineReport", "success"]);
    expect(answer[1].status).toBe("Redacted PDF downloaded successfully.");
    expect(answer[0].report).toMatchObject({
      status: "ok",
      textCount: 1,
      replacementCount: 1,
      inputBytes: pdfBytes.length,
    });
    const out = writeScratch(Buffer.from(answer[1].redactedPdf), `worker-out-${index}.pdf`);
    expect(run("pdftotext", [out, "-"]).replace(/\s+/g, " ").trim(), String(nth)).toBe(expected);
  });
  expect([...new Set(requested)].sort()).toEqual([
    "/lib/zez-aduz/text-rewrite-browser.js",
    "/lib/zez-aduz/worker-entry.js",
  ]);
});
