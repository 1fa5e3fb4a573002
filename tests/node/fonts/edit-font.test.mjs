// Which registry face stands in for an edited span of existing text.
import { test } from "node:test";
import assert from "node:assert/strict";
import { resolveExistingTextEditFont, splitFontFamilyList } from "../../../public/js/fonts/edit-font.js";

const tableEntry = (matchedFont, variant) => ({ matchedFont, variant });

test("the first computed family that is an alias or a manifest key wins", () => {
  const cases = [
    // computed font-family, font table entry, expected fontName, variant
    ['"g_d0_f1", sans-serif', tableEntry("arial", "bold"), "arial", "bold", "fontdata-fallback"],
    ["ArialMT, sans-serif", tableEntry("helvetica", "italic"), "arial", "italic", "computed-style-family"],
    ['"Helvetica Neue", Arial', tableEntry("arial"), "helvetica", "regular", "computed-style-family"],
    ['"Times New Roman", serif', null, "timesnewroman", "regular", "computed-style-family"],
    ["Times-Roman", tableEntry("courier", "bolditalic"), "timesnewroman", "bolditalic", "computed-style-family"],
    ['"Century Schoolbook"', tableEntry("georgia"), "timesnewroman", "regular", "computed-style-family"],
    ["'Courier New', monospace", tableEntry("arial", "bold"), "courier", "bold", "computed-style-family"],
    ['"Trebuchet MS"', undefined, "trebuchet", "regular", "computed-style-family"],
    ["Tahoma, Verdana", tableEntry("verdana"), "arial", "regular", "computed-style-family"],
    // Manifest keys count as they normalise: "Open Sans" is opensans, "DejaVu_Serif" dejavuserif.
    ['"g_d0_f2", "Open Sans"', tableEntry("lato"), "opensans", "regular", "computed-style-family"],
    ["DejaVu_Serif", tableEntry("arial"), "dejavuserif", "regular", "computed-style-family"],
    // Neither an alias nor a key (ArialNarrow, Segoe UI): the table's match.
    ["Arial Narrow, Segoe UI", tableEntry("garamond", "italic"), "garamond", "italic", "fontdata-fallback"],
    ["sans-serif", null, "helvetica", "regular", "fontdata-fallback"],
    // An outside family key or variant that the manifest lacks never gets through.
    ["serif", tableEntry("../../etc/passwd", "heavy"), "helvetica", "regular", "fontdata-fallback"],
    ["serif", tableEntry("__proto__", "bold"), "helvetica", "bold", "fontdata-fallback"],
    ["constructor, toString", tableEntry("cambria"), "cambria", "regular", "fontdata-fallback"],
  ];
  for (const [fontFamily, fontData, fontName, variant, source] of cases) {
    const result = resolveExistingTextEditFont(fontData, { fontFamily });
    assert.deepEqual([result.fontName, result.variant, result.source], [fontName, variant, source], fontFamily);
  }
});

test("returns the computed family list in every case", () => {
  assert.deepEqual(
    resolveExistingTextEditFont(tableEntry("arial"), { fontFamily: '"g_d0_f1", sans-serif' }).computedFamilies,
    ["g_d0_f1", "sans-serif"],
  );
  assert.deepEqual(resolveExistingTextEditFont(null, { fontFamily: "Georgia, serif" }).computedFamilies, [
    "Georgia",
    "serif",
  ]);
  assert.deepEqual(resolveExistingTextEditFont(null, null), {
    fontName: "helvetica",
    variant: "regular",
    source: "fontdata-fallback",
    computedFamilies: [],
  });
});

test("splits a CSS family list at the commas outside quotes", () => {
  assert.deepEqual(splitFontFamilyList(`"Foo, Bar", 'Baz' , Qux,,`), ["Foo, Bar", "Baz", "Qux"]);
  assert.deepEqual(splitFontFamilyList(""), []);
  assert.deepEqual(splitFontFamilyList(undefined), []);
});
