import assert from "node:assert/strict";
import { test } from "node:test";
import { RECT_REDACT_ENGINE, TEXT_REWRITE_ENGINE } from "../../src/zez-aduz/contracts/engine-result";
import { type EngineEnvironment, optimize, redactRectangles, rewriteText } from "../../src/zez-aduz/engines";
import { assertQpdfCheckPasses } from "./support";
import { buildTextPdf, openInNode, pdftotextPage, textLine } from "./text/text-fixtures";

// The entries with no measuring context and no renderer: what a caller
// without a canvas hands in.
const environment: EngineEnvironment = { openPdfJsDocument: openInNode };

test("the three entries run their engines from one environment record", async () => {
  const input = await buildTextPdf([
    { contents: [textLine(72, 700, "Invoice for secret customer ACME"), textLine(72, 600, "Total due")].join("") },
  ]);

  const rewritten = await rewriteText(input, [{ text: "secret ", replacement: "" }], environment);
  assert.equal(rewritten.engineUsed, TEXT_REWRITE_ENGINE);
  assert.equal(pdftotextPage(rewritten.bytes, 1), "Invoice for customer ACME Total due");

  const redacted = await redactRectangles(
    input,
    [{ page: 1, boxes: [{ x: 70, y: 596, width: 80, height: 16 }] }],
    environment,
  );
  assert.equal(redacted.engineUsed, RECT_REDACT_ENGINE);
  assert.equal(pdftotextPage(redacted.bytes, 1), "Invoice for secret customer ACME");
  assertQpdfCheckPasses(redacted.bytes);

  const optimized = await optimize(input, { level: "medium", allowLargerOutput: true });
  assert.equal(pdftotextPage(optimized.bytes, 1), "Invoice for secret customer ACME Total due");
  assertQpdfCheckPasses(optimized.bytes);
});

test("a level name outside the five, from an untyped caller, loads and saves the document without a step", async () => {
  const input = await buildTextPdf([{ contents: [textLine(72, 700, "Alpha"), textLine(72, 680, "Beta")] }]);
  // @ts-expect-error the level is typed as the five names; a caller without types may send any text.
  const result = await optimize(input, { level: "extreme", allowLargerOutput: true });
  assert.deepEqual(result.warnings, []);
  // The same document at a real level takes steps and says so.
  const low = await optimize(input, { level: "low", allowLargerOutput: true });
  assert.ok(low.warnings.length > 0, "the low level reports its steps");
  assert.equal(pdftotextPage(result.bytes, 1), "Alpha Beta");
  assertQpdfCheckPasses(result.bytes);
});
