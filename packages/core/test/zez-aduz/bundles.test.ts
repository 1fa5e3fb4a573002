import assert from "node:assert/strict";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import { build } from "esbuild";

const root = fileURLToPath(new URL("../../../../", import.meta.url));
interface BundleEntry { source: string; output: string; format: string; staged: boolean }

const ENGINE_OUTPUTS = [
  "lib/zez-aduz/text-rewrite-browser.js", "lib/zez-aduz/redaction-browser.js", "lib/zez-aduz/optimize-browser.js",
];

// Builds each engine bundle as staging does and runs it: the ES build of the
// PDF library must resolve through the same import as the CommonJS one.
test("the three engine bundles are staged as ES modules that load and save PDFs and answer worker requests", async () => {
  const manifest = join(root, "scripts/frontend-manifest.mjs");
  const { bundleEntries } = (await import(manifest)) as { bundleEntries: BundleEntry[] };
  const entries = bundleEntries.filter((entry) => ENGINE_OUTPUTS.includes(entry.output));
  assert.deepEqual(entries.map((entry) => entry.output), ENGINE_OUTPUTS);
  for (const entry of entries) {
    assert.equal(entry.format, "esm");
    assert.equal(entry.staged, true);
    const result = await build({
      entryPoints: [join(root, entry.source)], bundle: true, format: "esm", platform: "browser", target: "es2022",
      write: false, logLevel: "silent",
    });
    const code = result.outputFiles[0].text;
    const engine = await import(`data:text/javascript;base64,${Buffer.from(code).toString("base64")}`);
    assert.deepEqual(engine.parseContentStreamOperations("q 4. 5 Td Q").map((op: { operator: string }) => op.operator),
      ["q", "Td", "Q"]);
    const created = await engine.loadPdfDocument(await engine.savePdfNextDocument(
      await engine.loadPdfDocument(MINIMAL_PDF), { useObjectStreams: false }));
    assert.equal(created.getPageCount(), 1, entry.output);
    // The worker entries answer through the bundle's helper.
    const posted: unknown[] = [];
    await engine.answerEngineRequest({ post: (message: unknown) => posted.push(message),
      shape: engine.redactionWorkerShape("redact"), facts: { inputBytes: 0, rectangleCount: 0 },
      call: async () => { throw new engine.PdfEngineError("Missing PDF data or rectangles.", { pageNumber: 1 }); } });
    assert.deepEqual(posted.map((message) => Object.keys(message as object)), [["type", "report"], ["type", "error"]]);
    assert.deepEqual(posted[1], { type: "error", error: "Missing PDF data or rectangles." }, entry.output);
  }
});

const MINIMAL_PDF = new TextEncoder().encode([
  "%PDF-1.4",
  "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj",
  "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj",
  "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >> endobj",
  "trailer << /Root 1 0 R /Size 4 >>",
  "%%EOF",
].join("\n"));
