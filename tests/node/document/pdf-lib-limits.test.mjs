// pdf-lib under the stream limit: a file whose object stream inflates
// without end is refused in a fraction of a second and a bounded amount of
// memory; files with ordinary object and cross-reference streams, and one
// whose object stream does not inflate at all, read as they read without it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import {
  MAX_PARSED_STREAM_BYTES,
  ParsedStreamLimitError,
  limitPdfLibStreams,
  limitPdfLibWhenLoaded,
} from "../../../public/js/document/pdf-lib-limits.js";
import {
  badObjectStreamDocument,
  objectStreamBomb,
  zerosZlibStream,
} from "../../fixtures/hostile/hostile-documents.mjs";

const require = createRequire(import.meta.url);
// The page's build of pdf-lib, limited; the package's other build, as shipped.
const limited = require("pdf-lib-plus-encrypt/dist/pdf-lib-plus-encrypt.js");
const plain = require("pdf-lib-plus-encrypt");
limitPdfLibStreams(limited);

const quietly = async (run) => {
  // pdf-lib logs each object it cannot parse.
  const log = console.log;
  console.log = () => {};
  try {
    return await run();
  } finally {
    console.log = log;
  }
};

// Milliseconds pdf-lib takes here, now, to inflate one stream to the whole
// budget: the most work the limit lets a file cause, the measure of "in time".
function budgetInflationMs() {
  const { PDFContext, PDFName, PDFRawStream, decodePDFRawStream } = limited;
  const context = PDFContext.create();
  const dict = context.obj({ Filter: PDFName.of("FlateDecode") });
  const started = performance.now();
  const decoded = decodePDFRawStream(PDFRawStream.of(dict, zerosZlibStream(MAX_PARSED_STREAM_BYTES))).decode();
  const elapsed = performance.now() - started;
  assert.equal(decoded.length, MAX_PARSED_STREAM_BYTES);
  return elapsed;
}

test("an object stream that inflates to 4 GiB is refused in time and memory", async () => {
  const bytes = objectStreamBomb();
  assert.ok(bytes.length < 20_000);
  const baseline = budgetInflationMs();
  const rssBefore = process.memoryUsage().rss;
  const started = performance.now();
  await assert.rejects(
    quietly(() => limited.PDFDocument.load(bytes, { ignoreEncryption: true })),
    (error) => {
      assert.ok(error instanceof ParsedStreamLimitError);
      assert.match(error.message, /inflate to more than 64 MiB/);
      return true;
    },
  );
  const elapsed = performance.now() - started;
  const grown = process.memoryUsage().rss - rssBefore;
  // The refusal inflates no more than the budget, and a 4 GiB inflation
  // would take some sixty times the baseline.
  assert.ok(elapsed < 4 * baseline, `refused after ${elapsed} ms; the budget alone inflates in ${baseline} ms`);
  assert.ok(grown < 4 * MAX_PARSED_STREAM_BYTES, `memory grew by ${grown} bytes`);
});

test("files with object and cross-reference streams read as without the limit", async () => {
  const source = await plain.PDFDocument.create();
  for (let n = 0; n < 40; n++) source.addPage([300, 400]).drawText(`Page ${n + 1}`);
  source.setTitle("Object streams");
  const bytes = await source.save({ useObjectStreams: true });
  assert.ok(Buffer.from(bytes).includes("/ObjStm") && Buffer.from(bytes).includes("/XRef"));
  const cases = { "object streams": bytes, "bad object stream": badObjectStreamDocument() };
  for (const [name, data] of Object.entries(cases)) {
    const read = async (lib) => {
      try {
        const doc = await quietly(() => lib.PDFDocument.load(data, { ignoreEncryption: true, updateMetadata: false }));
        return {
          pages: doc.getPageCount(),
          objects: doc.context.enumerateIndirectObjects().length,
          title: doc.getTitle() ?? null,
        };
      } catch (error) {
        return { error: error.message };
      }
    };
    assert.deepEqual(await read(limited), await read(plain), name);
  }
  const doc = await limited.PDFDocument.load(bytes);
  assert.equal(doc.getPageCount(), 40);
  assert.equal(doc.getTitle(), "Object streams");
});

test("the page's pdf-lib is limited when its lazy loader announces it, and once", async () => {
  const listeners = [];
  const win = { addEventListener: (type, listener) => listeners.push({ type, listener }) };
  // Subclasses, so that limiting this namespace leaves the package's own classes alone.
  const namespace = {
    ...plain,
    PDFDocument: class extends plain.PDFDocument {},
    PDFObjectStreamParser: class extends plain.PDFObjectStreamParser {},
    PDFXRefStreamParser: class extends plain.PDFXRefStreamParser {},
  };
  Object.defineProperty(win, "PDFLib", { configurable: true, get: () => namespace });
  limitPdfLibWhenLoaded(win);
  const original = namespace.PDFObjectStreamParser.forStream;
  assert.equal(namespace.PDFObjectStreamParser.forStream, original, "a lazy getter is not read");
  for (const { type, listener } of listeners) if (type === "lazylibraryload") listener({ detail: "JSZip" });
  assert.equal(namespace.PDFObjectStreamParser.forStream, original);
  for (const { type, listener } of listeners) if (type === "lazylibraryload") listener({ detail: "PDFLib" });
  const limitedForStream = namespace.PDFObjectStreamParser.forStream;
  assert.notEqual(limitedForStream, original);
  limitPdfLibStreams(namespace);
  assert.equal(namespace.PDFObjectStreamParser.forStream, limitedForStream);
});
