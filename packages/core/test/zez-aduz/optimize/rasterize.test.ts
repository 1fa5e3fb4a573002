import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { optimizePdfStructurally } from "../../../src/zez-aduz/optimize/optimize";
import { PageRenderTimeout } from "../../../src/zez-aduz/optimize/page-raster";
import { assertQpdfCheckPasses, runTool, withTempPdf } from "../support";
import { layoutText } from "./support";
import { giantDrawing, LEGEND, type PageSpec, vectorPagesPdf } from "./vector-fixtures";
import { popplerPixels, psnrOfFilesOf, renderWithMutool } from "./render-tools";

const RASTER_WARNING =
  "zez-aduz structural optimizer rasterized 1 giant non-text page segment while preserving " + "original text objects.";
const DRAWING = giantDrawing(820_000, 45_000);
const TITLE = "BT /F1 18 Tf 72 750 Td (Title) Tj ET";

interface ListedImage {
  width: number;
  height: number;
  enc: string;
}

function listImages(bytes: Uint8Array): ListedImage[] {
  const listing = withTempPdf(bytes, (path) => runTool("pdfimages", ["-list", path]));
  return listing
    .split("\n")
    .slice(2)
    .filter((line) => line.trim())
    .map((line) => {
      const fields = line.trim().split(/\s+/);
      return { width: Number(fields[3]), height: Number(fields[4]), enc: fields[8] };
    });
}

async function optimize(spec: PageSpec, level = "high") {
  const input = await vectorPagesPdf([spec]);
  const result = await optimizePdfStructurally(input, { level }, { renderPage: renderWithMutool });
  return { input, result };
}

describe("rasterisation of one giant vector run", () => {
  test("a run of 820,000 characters before a legend becomes one JPEG at 1.5 times the page, text kept", async () => {
    const { input, result } = await optimize({ content: `${DRAWING}\n${LEGEND}\n` });
    assertQpdfCheckPasses(result.bytes);
    assert.ok(result.warnings.includes(RASTER_WARNING), result.warnings.join("\n"));
    assert.deepEqual(listImages(result.bytes), [{ width: 918, height: 1188, enc: "jpeg" }]);
    assert.match(layoutText(result.bytes), /Legend/);
    assert.ok(result.bytes.length < input.length - 65_536, `${result.bytes.length} against ${input.length}`);
    // The raster lands where the drawing was: the same renderer that made it
    // sees nearly the same page before and after.
    assert.ok(psnrOfFilesOf(await renderWithMutool(input, 1, 1.5), await renderWithMutool(result.bytes, 1, 1.5)) > 20);
  });

  test("a render past the page time limit keeps the page as drawn and names it; other render errors still fail", async () => {
    const input = await vectorPagesPdf([{ content: `${DRAWING}\n${LEGEND}\n` }]);
    const stopped: number[] = [];
    const result = await optimizePdfStructurally(
      input,
      { level: "high" },
      {
        renderPage: async () => {
          throw new PageRenderTimeout(15_000);
        },
        onRenderStopped: (pageNumber) => stopped.push(pageNumber),
      },
    );
    assertQpdfCheckPasses(result.bytes);
    assert.deepEqual(stopped, [1]);
    assert.deepEqual(listImages(result.bytes), []);
    assert.ok(!result.warnings.includes(RASTER_WARNING));
    assert.ok(
      result.warnings.includes("Page 1 was not rasterized: its render passed the page time limit and was stopped."),
      result.warnings.join("\n"),
    );
    await assert.rejects(
      optimizePdfStructurally(
        input,
        { level: "high" },
        {
          renderPage: async () => {
            throw new Error("canvas lost");
          },
        },
      ),
      { message: "canvas lost" },
    );
  });

  test("at max the image is rendered at the page size", async () => {
    const { result } = await optimize({ content: `${DRAWING}\n${LEGEND}\n` }, "max");
    assert.deepEqual(listImages(result.bytes), [{ width: 612, height: 792, enc: "jpeg" }]);
  });

  test("a colour set before the first drawing operation still applies to the text after the run", async () => {
    const { result } = await optimize({ content: `1 0 0 rg 0 0 1 RG\n${DRAWING}\n${LEGEND}\n` });
    assert.ok(result.warnings.includes(RASTER_WARNING));
    const page = popplerPixels(result.bytes, 72);
    // "Legend" at 72, 60 in red: some pixel of its box is strongly red.
    let red = 0;
    for (let y = 792 - 80; y < 792 - 55; y += 1) {
      for (let x = 72; x < 160; x += 1) {
        const at = (y * page.width + x) * 4;
        if (page.rgba[at] > 200 && page.rgba[at + 1] < 80 && page.rgba[at + 2] < 80) red += 1;
      }
    }
    assert.ok(red > 20, `${red} red pixels in the legend`);
  });

  test("a widget on a rasterised page is drawn by the viewer only, not baked into the raster", async () => {
    const widgetRect: [number, number, number, number] = [300, 400, 340, 440];
    const { result } = await optimize({ content: `${DRAWING}\n${LEGEND}\n`, widgetRect });
    assert.ok(result.warnings.includes(RASTER_WARNING));
    const hidden = popplerPixels(result.bytes, 72, ["-hide-annotations"]);
    const shown = popplerPixels(result.bytes, 72);
    const redAt = (page: typeof hidden) => {
      const at = ((792 - 420) * page.width + 320) * 4;
      return page.rgba[at] > 200 && page.rgba[at + 1] < 60 && page.rgba[at + 2] < 60;
    };
    assert.equal(redAt(shown), true);
    assert.equal(redAt(hidden), false);
  });

  const unchanged: [string, PageSpec][] = [
    ["a title painted before the run", { content: `${TITLE}\n${DRAWING}\n${LEGEND}\n` }],
    ["a rotated page", { content: `${DRAWING}\n${LEGEND}\n`, page: { Rotate: 90 } }],
    ["a cropped page", { content: `${DRAWING}\n${LEGEND}\n`, page: { CropBox: [0, 0, 600, 780] } }],
    ["a page with /UserUnit 2", { content: `${DRAWING}\n${LEGEND}\n`, page: { UserUnit: 2 } }],
    ["a page without text", { content: `${DRAWING}\n` }],
    [
      "a run that is 70 % of the stream",
      {
        content: `${DRAWING}\nBT /F1 1 Tf 0 0 Td ${"(x) Tj ".repeat(Math.ceil((DRAWING.length * 0.43) / 7))}ET\n`,
      },
    ],
    [
      "a run that starts under a matrix set before an earlier text object",
      {
        content: `0.5 0 0 0.5 0 0 cm BT ET\n${DRAWING}\n${LEGEND}\n`,
      },
    ],
    [
      "a colour changed in the middle of the run",
      {
        content: `${DRAWING.slice(0, DRAWING.indexOf("\n", 400_000))}\n0.4 G 0.5 w\n${DRAWING.slice(DRAWING.indexOf("\n", 400_000) + 1)}\n${LEGEND}\n`,
      },
    ],
    ["a run inside optional content", { content: `/OC /L1 BDC\n${DRAWING}\nEMC\n${LEGEND}\n` }],
    [
      "a run drawing a form that shows text",
      {
        content: `${DRAWING}\nq /Fx1 Do Q\n${DRAWING.slice(0, 1000)}\n${LEGEND}\n`,
        forms: { Fx1: "BT /F1 12 Tf 100 100 Td (Inside a form) Tj ET" },
      },
    ],
    [
      "a run drawing a form that is optional content",
      {
        content: `${DRAWING}\nq /Fx1 Do Q\n${DRAWING.slice(0, 1000)}\n${LEGEND}\n`,
        forms: { Fx1: "0 0 1 rg 100 100 50 50 re f" },
        formEntries: { OC: { Type: "OCG", Name: "Layer" } },
      },
    ],
    ["a stream stored without Flate", { content: `${DRAWING}\n${LEGEND}\n`, plain: true }],
  ];
  for (const [name, spec] of unchanged) {
    test(`${name} is not rasterised`, async () => {
      const { result } = await optimize(spec);
      assert.ok(!result.warnings.includes(RASTER_WARNING), name);
      assert.deepEqual(listImages(result.bytes), []);
    });
  }
});
