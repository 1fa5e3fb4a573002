import assert from "node:assert/strict";
import { resolveObjectURL } from "node:buffer";
import { test } from "node:test";
import { PdfEngineError, UNNAMED_FAILURE_MESSAGE } from "../../../src/zez-aduz/contracts/engine-error";
import { createPdfNextEngineResult } from "../../../src/zez-aduz/contracts/engine-result";
import {
  answerEngineRequest,
  COMPRESSION_WORKER_SHAPE,
  redactionWorkerShape,
  TEXT_REWRITE_WORKER_SHAPE,
} from "../../../src/zez-aduz/contracts/worker-entry";

// A stand-in for a worker's postMessage: each message is structured-cloned
// with its transfer list, as a real post does, so an untransferable answer
// or a wrong transfer list fails here too.
function fakeWorker(): { post: (message: unknown, transfer?: Transferable[]) => void; received: unknown[] } {
  const received: unknown[] = [];
  return {
    received,
    post: (message, transfer = []) => {
      received.push(structuredClone(message, { transfer: transfer as Transferable[] }));
    },
  };
}

const CLOCK = { startedAt: 1000, now: () => 1234.6, wallClock: () => new Date("2026-12-16T01:02:03.000Z") };
const PDF = new TextEncoder().encode("%PDF-1.7 output");

type Message = Record<string, unknown>;
const reportOf = (message: unknown) => (message as { type: string; report: Message }).report;

test("text rewrite: the report comes first, then success with the transferred copy of the bytes", async () => {
  const worker = fakeWorker();
  const engineBytes = new Uint8Array([0, ...PDF, 0]).subarray(1, PDF.length + 1);
  await answerEngineRequest({
    ...CLOCK,
    post: worker.post,
    shape: TEXT_REWRITE_WORKER_SHAPE,
    facts: { inputBytes: 300, textCount: 2, replacementCount: 2 },
    call: async () => createPdfNextEngineResult(engineBytes, "zez-aduz-text-rewrite", ["one warning"]),
  });
  assert.equal(worker.received.length, 2);
  assert.equal((worker.received[0] as Message).type, "engineReport");
  assert.deepEqual(reportOf(worker.received[0]), {
    source: "staging-pdf-worker",
    createdAt: "2026-12-16T01:02:03.000Z",
    operation: "textRewrite",
    inputBytes: 300,
    textCount: 2,
    replacementCount: 2,
    requestedMode: "next",
    engineUsed: "zez-aduz-text-rewrite",
    durationMs: 235,
    outputBytes: PDF.length,
    warnings: ["one warning"],
    status: "ok",
  });
  const success = worker.received[1] as Message;
  assert.deepEqual(Object.keys(success), ["type", "redactedPdf", "status"]);
  assert.equal(success.type, "success");
  assert.equal(success.status, "Redacted PDF downloaded successfully.");
  assert.ok(success.redactedPdf instanceof ArrayBuffer);
  assert.deepEqual(new Uint8Array(success.redactedPdf), PDF);
  assert.deepEqual(engineBytes, PDF, "the engine's own bytes are not detached by the transfer");
});

test("each worker answers a failure in its own shape, after an error report", async () => {
  const failure = new Error("The structural redaction engine is unavailable.");
  const cases = [
    {
      shape: TEXT_REWRITE_WORKER_SHAPE,
      facts: { inputBytes: 5, textCount: 1, replacementCount: 1 },
      answer: { type: "error", message: "Error: The structural redaction engine is unavailable." },
      source: "staging-pdf-worker",
    },
    {
      shape: redactionWorkerShape("redact"),
      facts: { inputBytes: 5, rectangleCount: 2 },
      answer: { type: "error", error: "The structural redaction engine is unavailable." },
      source: "redaction-worker",
    },
    {
      shape: redactionWorkerShape("flatten"),
      facts: { inputBytes: 5, rectangleCount: 0 },
      answer: { type: "flattenError", error: "The structural redaction engine is unavailable." },
      source: "redaction-worker",
    },
    {
      shape: COMPRESSION_WORKER_SHAPE,
      facts: { inputBytes: 0, compressionLevel: "ebook" },
      answer: { error: "The structural redaction engine is unavailable." },
      source: "background-worker",
    },
  ];
  for (const { shape, facts, answer, source } of cases) {
    const worker = fakeWorker();
    await answerEngineRequest<typeof facts>({
      ...CLOCK,
      post: worker.post,
      shape: shape as Parameters<typeof answerEngineRequest<typeof facts>>[0]["shape"],
      facts,
      call: async () => {
        throw failure;
      },
    });
    assert.equal(worker.received.length, 2, source);
    const report = reportOf(worker.received[0]);
    assert.equal(report.source, source);
    assert.equal(report.status, "error");
    assert.equal(report.error, failure.message);
    assert.equal(report.outputBytes, 0);
    assert.deepEqual(worker.received[1], answer, source);
  }
});

test("a refusal of an engine is marked as one in every worker's failure answer; a JavaScript error is not", async () => {
  const sentence = "Page 1 is unsupported: an inline image is only partly covered by a redaction box.";
  const shapes = [TEXT_REWRITE_WORKER_SHAPE, redactionWorkerShape("redact"), COMPRESSION_WORKER_SHAPE];
  for (const shape of shapes) {
    const answers: Array<Record<string, unknown>> = [];
    for (const thrown of [
      new PdfEngineError(sentence, { pageNumber: 1 }),
      new TypeError("x.lookupMaybe is not a function"),
    ]) {
      const worker = fakeWorker();
      await answerEngineRequest({
        ...CLOCK,
        post: worker.post,
        shape: shape as never,
        facts: {} as never,
        call: async () => {
          throw thrown;
        },
      });
      answers.push(worker.received[1] as Record<string, unknown>);
    }
    assert.equal(answers[0].refusal, true);
    assert.ok(Object.values(answers[0]).some((value) => typeof value === "string" && value.endsWith(sentence)));
    assert.equal("refusal" in answers[1], false);
  }
});

test("a failure without text, or an engine that answers no bytes, still gets a message the page can show", async () => {
  const calls: (() => Promise<never>)[] = [
    async () => {
      throw new Error("");
    },
    async () => {
      throw undefined;
    },
    async () => ({}) as never,
  ];
  const messages: unknown[] = [];
  for (const call of calls) {
    const worker = fakeWorker();
    await answerEngineRequest({
      ...CLOCK,
      post: worker.post,
      shape: redactionWorkerShape(undefined),
      facts: { inputBytes: 0, rectangleCount: 0 },
      call,
    });
    const { error } = worker.received[1] as { error: string };
    assert.ok(error.trim().length > 0);
    assert.equal(reportOf(worker.received[0]).error, error);
    messages.push(error);
  }
  assert.deepEqual(messages, [
    UNNAMED_FAILURE_MESSAGE,
    UNNAMED_FAILURE_MESSAGE,
    "The engine answered without PDF bytes.",
  ]);
});

test("redaction answers the bytes in buffer; compression an object URL of a PDF blob", async () => {
  const redaction = fakeWorker();
  await answerEngineRequest({
    ...CLOCK,
    post: redaction.post,
    shape: redactionWorkerShape("redact"),
    facts: { inputBytes: 10, rectangleCount: 1 },
    call: async () => createPdfNextEngineResult(PDF, "zez-aduz-rect-redact", []),
  });
  assert.deepEqual(Object.keys(redaction.received[1] as Message), ["buffer"]);
  assert.deepEqual((redaction.received[1] as { buffer: Uint8Array }).buffer, PDF);

  const compression = fakeWorker();
  const facts = { inputBytes: 0, compressionLevel: "screen" };
  await answerEngineRequest({
    ...CLOCK,
    post: compression.post,
    shape: COMPRESSION_WORKER_SHAPE,
    facts,
    call: async () => {
      facts.inputBytes = 4321; // known only once the request's URL has been fetched
      return createPdfNextEngineResult(PDF, "zez-aduz-structural-optimize", ["w"], { supported: true });
    },
  });
  const report = reportOf(compression.received[0]);
  assert.deepEqual(
    [report.inputBytes, report.outputBytes, report.compressionLevel, report.warnings],
    [4321, PDF.length, "screen", ["w"]],
  );
  const url = compression.received[1];
  assert.equal(typeof url, "string");
  const blob = resolveObjectURL(url as string);
  assert.ok(blob);
  assert.equal(blob.type, "application/pdf");
  assert.deepEqual(new Uint8Array(await blob.arrayBuffer()), PDF);
  URL.revokeObjectURL(url as string);
});

test("an answer that cannot be posted is followed by the error answer, not by silence", async () => {
  const received: unknown[] = [];
  const post = (message: unknown) => {
    if ((message as Message)?.type === "success") throw new DOMException("could not be cloned", "DataCloneError");
    received.push(message);
  };
  await answerEngineRequest({
    ...CLOCK,
    post,
    shape: TEXT_REWRITE_WORKER_SHAPE,
    facts: { inputBytes: 1, textCount: 1, replacementCount: 1 },
    call: async () => createPdfNextEngineResult(PDF, "zez-aduz-text-rewrite", []),
  });
  assert.equal((received[0] as Message).type, "engineReport");
  assert.deepEqual(received[1], { type: "error", message: "Error: could not be cloned" });
});

test("redaction: the removed words go beside the bytes in the answer, never into the report", async () => {
  for (const removedWords of [["Zanzibar", "holder"], undefined]) {
    const worker = fakeWorker();
    await answerEngineRequest({
      ...CLOCK,
      post: worker.post,
      shape: redactionWorkerShape("redact"),
      facts: { inputBytes: 9, rectangleCount: 1 },
      call: async () => {
        const result = createPdfNextEngineResult(new Uint8Array(PDF), "zez-aduz-rect-redact", []);
        if (removedWords) result.removedWords = removedWords;
        return result;
      },
    });
    const [report, answer] = worker.received as Message[];
    assert.doesNotMatch(JSON.stringify(report), /Zanzibar/);
    assert.deepEqual(Object.keys(answer), removedWords ? ["buffer", "removedWords"] : ["buffer"]);
    assert.deepEqual(answer.removedWords, removedWords);
  }
});
