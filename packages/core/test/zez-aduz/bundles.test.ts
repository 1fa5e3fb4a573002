import assert from "node:assert/strict";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import { build } from "esbuild";

const root = fileURLToPath(new URL("../../../../", import.meta.url));
interface BundleEntry {
  source: string;
  output: string;
  format: string;
  staged: boolean;
}

const ENGINE_OUTPUTS = ["lib/zez-aduz/redaction-browser.js"];

async function stagedEntries(): Promise<BundleEntry[]> {
  const manifest = join(root, "scripts/frontend-manifest.mjs");
  return ((await import(manifest)) as { bundleEntries: BundleEntry[] }).bundleEntries;
}

// Builds one staged entry as staging does and imports the result.
async function buildAndImport(entry: BundleEntry) {
  assert.equal(entry.format, "esm");
  assert.equal(entry.staged, true);
  const result = await build({
    entryPoints: [join(root, entry.source)],
    bundle: true,
    format: "esm",
    platform: "browser",
    target: "es2022",
    write: false,
    logLevel: "silent",
  });
  return import(`data:text/javascript;base64,${Buffer.from(result.outputFiles[0].text).toString("base64")}`);
}

// Builds each engine bundle as staging does and runs it: the ES build of the
// PDF library must resolve through the same import as the CommonJS one.
test("the redaction bundle is staged as ES modules that load and save PDFs and answer worker requests", async () => {
  const entries = (await stagedEntries()).filter((entry) => ENGINE_OUTPUTS.includes(entry.output));
  assert.deepEqual(
    entries.map((entry) => entry.output),
    ENGINE_OUTPUTS,
  );
  for (const entry of entries) {
    const engine = await buildAndImport(entry);
    assert.deepEqual(
      engine.parseContentStreamOperations("q 4. 5 Td Q").map((op: { operator: string }) => op.operator),
      ["q", "Td", "Q"],
    );
    const created = await engine.loadPdfDocument(
      await engine.savePdfNextDocument(await engine.loadPdfDocument(MINIMAL_PDF), { useObjectStreams: false }),
    );
    assert.equal(created.getPageCount(), 1, entry.output);
    // The worker entries answer through the bundle's helper.
    const posted: unknown[] = [];
    await engine.answerEngineRequest({
      post: (message: unknown) => posted.push(message),
      shape: engine.redactionWorkerShape("redact"),
      facts: { inputBytes: 0, rectangleCount: 0 },
      call: async () => {
        throw new engine.PdfEngineError("Missing PDF data or rectangles.", { pageNumber: 1 });
      },
    });
    assert.deepEqual(
      posted.map((message) => Object.keys(message as object)),
      [
        ["type", "report"],
        ["type", "error", "refusal"],
      ],
    );
    // An engine's own refusal is marked as one, so the page shows its sentence.
    assert.deepEqual(
      posted[1],
      { type: "error", error: "Missing PDF data or rectangles.", refusal: true },
      entry.output,
    );
  }
});

test("the text-rewrite bundle's one export is the rewrite entry, which refuses an XFA form before it reads any text", async () => {
  const entries = await stagedEntries();
  const entry = entries.find((candidate) => candidate.output === "lib/zez-aduz/text-rewrite-browser.js") as BundleEntry;
  const rewrite = await buildAndImport(entry);
  assert.deepEqual(Object.keys(rewrite), ["rewritePdfTextStructurallyBrowser"]);
  await assert.rejects(rewrite.rewritePdfTextStructurallyBrowser(XFA_PDF.buffer, [{ text: "a", replacement: "" }]), {
    name: "PdfEngineError",
    message: "XFA/hybrid forms are not supported by zez-aduz text rewrite yet.",
  });
});

test("the optimizer bundle's one export optimizes; the workers' own bundle answers requests", async () => {
  const entries = await stagedEntries();
  const byOutput = (output: string) => entries.find((entry) => entry.output === output) as BundleEntry;
  const optimizer = await buildAndImport(byOutput("lib/zez-aduz/optimize-browser.js"));
  assert.deepEqual(Object.keys(optimizer), ["optimizePdfStructurallyBrowser"]);
  const kept = await optimizer.optimizePdfStructurallyBrowser(MINIMAL_PDF, { level: "none", allowLargerOutput: false });
  assert.deepEqual([...kept.bytes], [...MINIMAL_PDF]);
  const optimized = await optimizer.optimizePdfStructurallyBrowser(MINIMAL_PDF, {
    level: "medium",
    allowLargerOutput: true,
  });
  assert.match(Buffer.from(optimized.bytes).toString("latin1"), /\/Type\s*\/ObjStm/);

  const workers = await buildAndImport(byOutput("lib/zez-aduz/worker-entry.js"));
  const posted: unknown[] = [];
  await workers.answerEngineRequest({
    post: (message: unknown) => posted.push(message),
    shape: workers.COMPRESSION_WORKER_SHAPE,
    facts: { inputBytes: 0, compressionLevel: "ebook" },
    call: async () => {
      throw new workers.PdfEngineError("The structural PDF optimizer is unavailable.");
    },
  });
  assert.deepEqual(posted[1], { error: "The structural PDF optimizer is unavailable.", refusal: true });
  assert.equal((posted[0] as { report: { status: string } }).report.status, "error");
});

const MINIMAL_PDF = new TextEncoder().encode(
  [
    "%PDF-1.4",
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj",
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj",
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >> endobj",
    "trailer << /Root 1 0 R /Size 4 >>",
    "%%EOF",
  ].join("\n"),
);

const XFA_PDF = new TextEncoder().encode(
  [
    "%PDF-1.4",
    "1 0 obj << /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA [] >> >> endobj",
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj",
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >> endobj",
    "trailer << /Root 1 0 R /Size 4 >>",
    "%%EOF",
  ].join("\n"),
);
