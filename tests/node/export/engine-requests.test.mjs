// The requests to the engine workers, against fake workers: the messages
// and their field order, the copies and transfers of the document bytes,
// which answers settle a request, the error texts, the listeners removed
// after the answer, and the refusals while an engine is not in the build.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { collectTextRemovals, hasPendingRedactions, rewriteText } from "../../../public/js/export/text-removals.js";
import { redactRectangles } from "../../../public/js/export/redaction-boxes.js";
import { compressPDF } from "../../../public/js/export/compression.js";
import { PAGE_WORK_TIMEOUT_MS } from "../../../public/js/render/page-limit.js";
import { MISSING_ENGINE_MESSAGES, ExportRefusal } from "../../../public/js/export/engine-seams.js";
import { elementMaps } from "../../../public/js/elements/element-maps.js";
import { useDebugHost } from "../../../public/js/export/diagnostics.js";
import { piiState } from "../../../public/js/pii/state.js";

// A worker that records what it is sent and answers with `replies` (message
// data, or {errorEvent: message}) on the next turns.
class FakeWorker extends EventTarget {
  constructor(replies) {
    super();
    this.replies = replies;
    this.posted = [];
    this.listeners = 0;
    this.terminated = false;
  }
  addEventListener(type, listener) {
    this.listeners += 1;
    super.addEventListener(type, listener);
  }
  removeEventListener(type, listener) {
    this.listeners -= 1;
    super.removeEventListener(type, listener);
  }
  postMessage(message, transfer = []) {
    this.posted.push({ message, transfer });
    for (const reply of this.replies) {
      setTimeout(() => {
        const isError = typeof reply === "object" && reply !== null && "errorEvent" in reply;
        const event = isError
          ? Object.assign(new Event("error"), { message: reply.errorEvent })
          : Object.assign(new Event("message"), { data: reply });
        const handler = isError ? this.onerror : this.onmessage;
        if (handler) handler(event);
        this.dispatchEvent(event);
      }, 0);
    }
  }
  terminate() {
    this.terminated = true;
  }
}

const bytes = (...values) => new Uint8Array(values).buffer;
const REMOVALS = [
  { text: "Jane Roe", replacement: "", occurrence: 2 },
  { text: "555-0100", replacement: "[phone]", occurrence: 1 },
];
const report = { type: "engineReport", report: { engine: "next" } };

describe("text removals", () => {
  test("the request, its field order and the transferred copy", async () => {
    const input = bytes(1, 2, 3);
    const worker = new FakeWorker([report, { type: "success", redactedPdf: new Uint8Array([9, 8]) }]);
    const output = await rewriteText(worker, input, REMOVALS, { engineMode: "next" });
    const [{ message, transfer }] = worker.posted;
    assert.deepEqual(Object.keys(message), [
      "type",
      "engineMode",
      "pdfData",
      "textsToRedact",
      "replacementTexts",
      "nthOccurrences",
      "keepLayoutFlags",
    ]);
    assert.deepEqual(
      { ...message, pdfData: [...new Uint8Array(message.pdfData)] },
      {
        type: "redact",
        engineMode: "next",
        pdfData: [1, 2, 3],
        textsToRedact: ["Jane Roe", "555-0100"],
        replacementTexts: ["", "[phone]"],
        nthOccurrences: ["2", "1"],
        keepLayoutFlags: [false, false],
      },
    );
    assert.deepEqual(transfer, [message.pdfData]);
    assert.notEqual(message.pdfData, input, "the pipeline keeps its own buffer");
    assert.deepEqual([...new Uint8Array(output)], [9, 8]);
    assert.equal(worker.listeners, 0);
  });

  test("failures carry the worker's words", async () => {
    const cases = [
      [
        [report, { type: "error", message: "Error: occurrence 2 of Jane Roe not found" }],
        "Text redaction error: Error: occurrence 2 of Jane Roe not found",
      ],
      [[{ errorEvent: "script failed" }], "pdf_worker error: script failed"],
      [[{ errorEvent: undefined }], "pdf_worker error: Unknown error"],
    ];
    for (const [replies, expected] of cases) {
      const worker = new FakeWorker(replies);
      await assert.rejects(rewriteText(worker, bytes(1), REMOVALS, { engineMode: "next" }), {
        message: expected,
      });
      assert.equal(worker.listeners, 0);
    }
  });

  test("with the diagnostics on, the payload and both byte sets are kept", async () => {
    const debugHost = { __QUILLSPAN_DEBUG_TEXT_REDACTION: true };
    const worker = new FakeWorker([{ type: "success", redactedPdf: bytes(4) }]);
    const logged = [];
    const log = console.log;
    console.log = (...args) => logged.push(args);
    const host = useDebugHost(debugHost);
    try {
      await rewriteText(worker, bytes(1, 2), REMOVALS, { engineMode: "next" });
    } finally {
      console.log = log;
      useDebugHost(host);
    }
    assert.deepEqual(
      debugHost.__textRedactionDebugArtifacts.map((a) => [a.stage, a.size, a.flow]),
      [
        ["before-worker-redaction", 2, "generatePDF"],
        ["after-worker-redaction", 1, "generatePDF"],
      ],
    );
    assert.deepEqual(debugHost.__textRedactionDebugArtifacts[0].textsToRedact, ["Jane Roe", "555-0100"]);
    assert.equal(logged.length, 1);
  });

  test("with the diagnostics off, nothing is logged or kept", async () => {
    const debugHost = { location: { search: "?debug_text_redaction=0" } };
    const log = console.log;
    let logged = 0;
    console.log = () => {
      logged += 1;
    };
    const host = useDebugHost(debugHost);
    try {
      await rewriteText(new FakeWorker([{ type: "success", redactedPdf: bytes(4) }]), bytes(1), REMOVALS, {
        engineMode: "next",
      });
    } finally {
      console.log = log;
      useDebugHost(host);
    }
    assert.equal(logged, 0);
    assert.equal(debugHost.__textRedactionDebugArtifacts, undefined);
  });

  test("the list: edited spans first, then queued personal data; refused without the engine", async () => {
    const edited = [{ text: "edited", replacement: "", occurrence: 1 }];
    const page = { document: null, editedSpans: async () => edited };
    piiState.pendingPiiRedactions = [REMOVALS[0]];
    try {
      const list = await collectTextRemovals("pdf", { ...page, availability: { textRewrite: true } });
      assert.deepEqual(list, [edited[0], REMOVALS[0]]);
      await assert.rejects(
        collectTextRemovals("pdf", { ...page, availability: { textRewrite: false } }),
        (error) => error instanceof ExportRefusal && error.message === MISSING_ENGINE_MESSAGES.textRewrite,
      );
    } finally {
      piiState.pendingPiiRedactions = [];
    }
    assert.deepEqual(await collectTextRemovals("pdf", { document: null, availability: { textRewrite: false } }), []);
  });

  test("pending redactions: a box, a queued removal or an edited span", () => {
    const none = { document: { querySelector: () => null } };
    assert.equal(hasPendingRedactions(none), false);
    piiState.pendingPiiRedactions = [REMOVALS[0]];
    try {
      assert.equal(hasPendingRedactions(none), true);
    } finally {
      piiState.pendingPiiRedactions = [];
    }
    assert.equal(hasPendingRedactions({ document: { querySelector: () => ({}) } }), true);
    elementMaps.blackBoxes.set(3, []);
    assert.equal(hasPendingRedactions(none), false, "an empty list is no box");
    elementMaps.blackBoxes.set(3, [{ x: 0, y: 0, width: 8, height: 8 }]);
    assert.equal(hasPendingRedactions(none), true);
    elementMaps.blackBoxes.clear();
  });
});

describe("redaction boxes", () => {
  const pages = [{ pageNum: 1, pageHeight: 792, rects: [] }];

  test("the request copies the bytes and settles on a buffer, ignoring reports", async () => {
    const input = bytes(7);
    const worker = new FakeWorker([report, { buffer: bytes(5, 5) }]);
    const output = await redactRectangles(() => worker, input, pages, {
      engineMode: "next",
      availability: { rectRedact: true },
    });
    const [{ message, transfer }] = worker.posted;
    assert.deepEqual(Object.keys(message), ["fileBuffer", "rectangles", "engineMode", "pageScale"]);
    assert.equal(message.fileBuffer, input);
    assert.deepEqual(transfer, [], "copied by the message, not transferred");
    assert.deepEqual([message.rectangles, message.pageScale], [pages, 1]);
    assert.deepEqual([...new Uint8Array(output)], [5, 5]);
    assert.equal(worker.listeners, 0);
  });

  test("the words the engine removed are handed to the caller's list; a list of other values is skipped", async () => {
    const removedWords = ["earlier"];
    const worker = new FakeWorker([report, { buffer: bytes(2, 2), removedWords: ["Zanzibar", 7, "holder"] }]);
    await redactRectangles(() => worker, bytes(1), pages, {
      engineMode: "next",
      availability: { rectRedact: true },
      removedWords,
    });
    assert.deepEqual(removedWords, ["earlier", "Zanzibar", "holder"]);
    const quiet = new FakeWorker([report, { buffer: bytes(2, 2), removedWords: "Zanzibar" }]);
    const output = await redactRectangles(() => quiet, bytes(1), pages, {
      engineMode: "next",
      availability: { rectRedact: true },
      removedWords,
    });
    assert.deepEqual([...new Uint8Array(output)], [2, 2]);
    assert.equal(removedWords.length, 3);
  });

  test("failures and the refusal without the engine", async () => {
    const run = (replies) =>
      redactRectangles(() => new FakeWorker(replies), bytes(1), pages, {
        engineMode: "next",
        availability: { rectRedact: true },
      });
    await assert.rejects(run([{ error: "page 1: shading not supported" }]), {
      message: "Redaction Worker Error: page 1: shading not supported",
    });
    await assert.rejects(run([{ errorEvent: "boom" }]), { message: "Redaction Worker Failed: boom" });
    await assert.rejects(run([{ errorEvent: undefined }]), { message: "Redaction Worker Failed: Unknown error" });
    let started = false;
    await assert.rejects(
      redactRectangles(
        () => {
          started = true;
        },
        bytes(1),
        pages,
        {
          engineMode: "next",
          availability: { rectRedact: false },
        },
      ),
      { message: MISSING_ENGINE_MESSAGES.rectRedact },
    );
    assert.equal(started, false, "no worker is started for a missing engine");
  });
});

describe("the compression worker", () => {
  const input = new Blob([new Uint8Array(100)]);
  const options = (worker, extra = {}) => ({
    availability: { optimize: true },
    createWorker: () => worker,
    engineMode: "next",
    readResult: async (url) => new Blob([`read ${url}`]),
    storeReport: () => {},
    ...extra,
  });

  test("one request per call, the level mapped, reports stored, the result read before the worker ends", async () => {
    const stored = [];
    for (const [level, expected] of [
      ["low", "prepress"],
      ["medium", "printer"],
      ["high", "ebook"],
      ["max", "screen"],
      ["maximum", "screen"],
    ]) {
      const worker = new FakeWorker([report, "blob:result"]);
      // Ending a worker revokes the object URLs it made: the read must come first.
      const readResult = async (url) => {
        assert.equal(worker.terminated, false, "the worker was ended before its result was read");
        return new Blob([`read ${url}`]);
      };
      const output = await compressPDF(
        input,
        level,
        options(worker, { readResult, storeReport: (r) => stored.push(r) }),
      );
      assert.deepEqual(Object.keys(worker.posted[0].message), [
        "psDataURL",
        "engineMode",
        "compressionLevel",
        "pageWorkTimeoutMs",
      ]);
      assert.equal(worker.posted[0].message.pageWorkTimeoutMs, PAGE_WORK_TIMEOUT_MS);
      assert.equal(worker.posted[0].message.compressionLevel, expected);
      assert.equal(await output.text(), "read blob:result");
      assert.equal(worker.terminated, true);
    }
    assert.equal(stored.length, 5);
  });

  test("a raster render that holds the worker past the page bound ends it; one that ends in time does not; Cancel ends it", async (t) => {
    t.mock.timers.enable({ apis: ["setTimeout"] });
    // Started and never ended: the worker is ended once the bound and its grace have passed.
    const stuck = new FakeWorker([{ type: "pageRender", state: "start" }]);
    const stuckAnswer = compressPDF(input, "max", options(stuck));
    const stuckOutcome = assert.rejects(stuckAnswer, {
      message: /took longer than 15 s; the compression was stopped\.$/,
    });
    t.mock.timers.tick(0);
    t.mock.timers.tick(PAGE_WORK_TIMEOUT_MS);
    assert.equal(stuck.terminated, false, "ended before the grace had passed");
    t.mock.timers.tick(2000);
    await stuckOutcome;
    assert.equal(stuck.terminated, true);
    // A render that ends in time leaves the worker to answer.
    const fine = new FakeWorker([
      { type: "pageRender", state: "start" },
      { type: "pageRender", state: "end" },
      "blob:result",
    ]);
    const fineAnswer = compressPDF(input, "max", options(fine));
    t.mock.timers.tick(0);
    t.mock.timers.tick(PAGE_WORK_TIMEOUT_MS * 2);
    assert.equal(await (await fineAnswer).text(), "read blob:result");
    // The overlay's Cancel.
    const controller = new AbortController();
    const cancelled = new FakeWorker([{ type: "pageRender", state: "start" }]);
    const cancelledAnswer = compressPDF(input, "max", options(cancelled, { signal: controller.signal }));
    t.mock.timers.tick(0);
    controller.abort();
    await assert.rejects(cancelledAnswer, { name: "WorkCancelled" });
    assert.equal(cancelled.terminated, true);
  });

  test("level none starts nothing; errors and a missing optimizer reject", async () => {
    let started = false;
    assert.equal(
      await compressPDF(
        input,
        "none",
        options(null, {
          createWorker: () => {
            started = true;
          },
        }),
      ),
      input,
    );
    assert.equal(started, false);
    for (const [reply, message] of [
      [{ error: "too complex" }, "too complex"],
      [{ errorEvent: "" }, "Worker error: Unknown error"],
    ]) {
      const worker = new FakeWorker([reply]);
      await assert.rejects(compressPDF(input, "low", options(worker)), { message });
      assert.equal(worker.terminated, true, message);
    }
    const unreadable = new FakeWorker(["blob:gone"]);
    await assert.rejects(
      compressPDF(
        input,
        "low",
        options(unreadable, {
          readResult: async () => {
            throw new Error("Failed to load compressed PDF data");
          },
        }),
      ),
      { message: "Failed to load compressed PDF data" },
    );
    assert.equal(unreadable.terminated, true);
    await assert.rejects(compressPDF(input, "low", { availability: { optimize: false } }), {
      message: MISSING_ENGINE_MESSAGES.optimize,
    });
  });
});
