// The registry face closest to a font of the document, from its PDF name and
// descriptor, over the names pdflatex, word processors and others write.
import { test } from "node:test";
import assert from "node:assert/strict";
import { registryFaceForPdfFont } from "../../../public/js/fonts/pdf-font-face.js";
import { FONT_MANIFEST } from "../../../public/js/fonts/manifest.js";

test("names, flags and weights map to the shipped metric-compatible faces", () => {
  const cases = [
    // font facts, family, variant
    [{ baseFont: "OEUVVJ+NimbusRomNo9L-Medi", flags: 4 }, "timesnewroman", "bold"],
    [{ baseFont: "PWSAUH+NimbusRomNo9L-Regu" }, "timesnewroman", "regular"],
    [{ baseFont: "NimbusRomNo9L-ReguItal" }, "timesnewroman", "italic"],
    [{ baseFont: "Times-BoldItalic" }, "timesnewroman", "bolditalic"],
    [{ baseFont: "TimesNewRomanPS-BoldMT" }, "timesnewroman", "bold"],
    [{ baseFont: "NimbusSanL-Bold" }, "helvetica", "bold"],
    [{ baseFont: "Helvetica-Oblique" }, "helvetica", "italic"],
    [{ baseFont: "ArialMT" }, "arial", "regular"],
    [{ baseFont: "NimbusMonL-Regu" }, "courier", "regular"],
    [{ baseFont: "GGIZBR+CMTT10", flags: 5 }, "courier", "regular"],
    [{ baseFont: "CMBX12" }, "timesnewroman", "bold"],
    [{ baseFont: "CMTI10" }, "timesnewroman", "italic"],
    [{ baseFont: "CMR10" }, "timesnewroman", "regular"],
    [{ baseFont: "CMSS10" }, "helvetica", "regular"],
    [{ baseFont: "BAAAAA+Carlito-Bold" }, "calibri", "bold"],
    [{ baseFont: "Calibri" }, "calibri", "regular"],
    [{ baseFont: "Cambria-Italic" }, "cambria", "italic"],
    [{ baseFont: "DAAAAA+LiberationMono" }, "courier", "regular"],
    [{ baseFont: "Georgia,Bold" }, "georgia", "bold"],
    // Unknown names: the descriptor decides.
    [{ baseFont: "XYZ+Unheard", flags: 2 }, "timesnewroman", "regular"],
    [{ baseFont: "XYZ+Unheard", flags: 1 }, "courier", "regular"],
    [{ baseFont: "XYZ+Unheard", flags: 2 | 64, fontWeight: 700 }, "timesnewroman", "bolditalic"],
    [{ baseFont: "XYZ+Unheard", flags: 32 | (1 << 18) }, "helvetica", "bold"],
    [{ baseFont: "Unheard-Semibold", italicAngle: -12 }, "helvetica", "bolditalic"],
    [{ baseFont: "F33" }, "helvetica", "regular"],
    [{}, "helvetica", "regular"],
  ];
  for (const [facts, family, variant] of cases) {
    const face = registryFaceForPdfFont(facts);
    assert.deepEqual(face, { family, variant }, JSON.stringify(facts));
    assert.ok(Object.hasOwn(FONT_MANIFEST, face.family), `${face.family} is shipped`);
  }
});
