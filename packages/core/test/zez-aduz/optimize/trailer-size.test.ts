// The trailer's /Size of an optimized file is one more than its highest
// object number at every level, also when the objects with the highest
// numbers were left unreferenced by the producer and are dropped. The
// input is the pdfTeX paper with two unreferenced objects after its last
// one, written by qpdf (--preserve-unreferenced) at test time.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { test } from "node:test";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
import { assertQpdfCheckPasses, qpdfObjectNumbers, runTool, withTempPdf } from "../support";
import { readOptimizeFixture } from "./driver-checks";

const LEVELS = ["low", "medium", "high", "max"] as const;

// The paper with two unreferenced objects numbered past its highest one.
function paperWithLeftOverObjects(): Uint8Array {
  const paper = readOptimizeFixture("latex-paper.pdf");
  return withTempPdf(paper, (path) => {
    const json = JSON.parse(runTool("qpdf", ["--json-output", path, "-"]));
    const objects = json.qpdf[1] as Record<string, unknown>;
    const highest = Math.max(
      ...Object.keys(objects)
        .filter((key) => key.startsWith("obj:"))
        .map((key) => Number(key.split(":")[1].split(" ")[0])),
    );
    objects[`obj:${highest + 1} 0 R`] = { value: { "/Type": "/LeftOver" } };
    objects[`obj:${highest + 2} 0 R`] = { value: "u:left over" };
    json.qpdf[0].maxobjectid = highest + 2;
    const jsonPath = `${path}.json`;
    writeFileSync(jsonPath, JSON.stringify(json));
    const out = `${path}.left-over.pdf`;
    runTool("qpdf", ["--json-input", "--preserve-unreferenced", jsonPath, out]);
    return new Uint8Array(readFileSync(out));
  });
}

// The trailer's /Size as qpdf reads it.
function trailerSize(bytes: Uint8Array): number {
  const json = JSON.parse(withTempPdf(bytes, (path) => runTool("qpdf", ["--json-output", path, "-"])));
  return Number(json.qpdf[1].trailer.value["/Size"]);
}

test("the input holds unreferenced objects past its highest referenced one", () => {
  const input = paperWithLeftOverObjects();
  assert.equal(trailerSize(input), Math.max(...qpdfObjectNumbers(input)) + 1);
  const highest = Math.max(...qpdfObjectNumbers(input));
  assert.match(
    withTempPdf(input, (path) => runTool("qpdf", [`--show-object=${highest - 1}`, path])),
    /\/LeftOver/u,
  );
});

for (const level of LEVELS) {
  test(`at ${level}, /Size is one more than the highest object number written`, async () => {
    const input = paperWithLeftOverObjects();
    const { bytes } = await optimizePdfStructurally(input, { level, allowLargerOutput: true });
    assertQpdfCheckPasses(bytes);
    assert.equal(trailerSize(bytes), Math.max(...qpdfObjectNumbers(bytes)) + 1);
  });
}
