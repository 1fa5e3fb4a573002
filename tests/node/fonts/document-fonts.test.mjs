// Matching the fonts of an opened document to registry families, over the
// names that real PDFs and the rendering library give their fonts.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  isGenericFontName,
  matchDocumentFont,
  normalizeDocumentFontName,
} from "../../../public/js/fonts/document-fonts.js";
import { FONT_MANIFEST } from "../../../public/js/fonts/manifest.js";

// A font as the rendering library reports it: internal name g_d0_f<n>, a
// generic text-content family, and the loaded font object's names.
function libraryFont(name, extra = {}) {
  return {
    internalName: "g_d0_f1",
    style: { fontFamily: "sans-serif" },
    fontObject: { name, loadedName: "g_d0_f1", fallbackName: "sans-serif", ...extra },
  };
}

test("matches family and style over a table of document font names", () => {
  const cases = [
    // name, family, style
    ["ABCDEF+TimesNewRomanPS-BoldItalicMT", "timesnewroman", "bolditalic"],
    ["Arial-BoldMT", "arial", "bold"],
    ["ArialMT", "arial", "regular"],
    ["QWERTY+Arial,Italic", "arial", "italic"],
    ["Arial,BoldItalic", "arial", "bolditalic"],
    ["Helvetica", "helvetica", "regular"],
    ["Helvetica-Oblique", "helvetica", "italic"],
    ["Helvetica-BoldOblique", "helvetica", "bolditalic"],
    ["Times-Roman", "timesnewroman", "regular"],
    ["Times-Bold", "timesnewroman", "bold"],
    ["Times New Roman Bold Italic", "timesnewroman", "bolditalic"],
    ["TimesNewRoman,Italic", "timesnewroman", "italic"],
    ["Courier-BoldOblique", "courier", "bolditalic"],
    ["CourierNewPSMT", "courier", "regular"],
    ["BAAAAA+Calibri-Bold", "calibri", "bold"],
    ["Cambria-Italic", "cambria", "italic"],
    ["DejaVuSansMono", "dejavusans", "regular"],
    ["DejaVu_Serif_Bold", "dejavuserif", "bold"],
    ["MinionPro-BoldIt", "helvetica", "bolditalic"],
    ["Garamond-Bold-Ital", "garamond", "bolditalic"],
    ["Open Sans", "opensans", "regular"],
    ["SourceSansPro-Semibold", "sourcesans", "bold"],
    ["Roboto-Medium", "roboto", "regular"],
    ["TrebuchetMS-Bold", "trebuchet", "bold"],
    ["Verdana", "verdana", "regular"],
    ["Georgia-Italic", "georgia", "italic"],
    ["CenturyGothic", "centurygothic", "regular"],
    ["GillSans-Light", "gillsans", "regular"],
    ["BookAntiqua", "antiqua", "regular"],
    ["Lato-Black", "lato", "regular"],
    ["Futura-Medium", "futura", "regular"],
    ["MyriadPro-Regular", "myriad", "regular"],
    // No registry key inside: the fallback family.
    ["Wingdings", "helvetica", "regular"],
    ["ZapfDingbats", "helvetica", "regular"],
  ];
  for (const [name, family, style] of cases) {
    const match = matchDocumentFont(libraryFont(name));
    assert.deepEqual([match.name, match.matchedFont, match.variant], [name, family, style], name);
  }
});

test("synthetic and generic names never win over a real name, wherever it stands", () => {
  const fromCssFamily = matchDocumentFont({
    internalName: "g_d3_f12",
    style: { fontFamily: "serif" },
    fontObject: { name: "g_d3_f12", loadedName: "g_d3_f12", cssFontInfo: { fontFamily: "Cambria-Bold" } },
  });
  assert.equal(fromCssFamily.name, "Cambria-Bold");
  assert.deepEqual([fromCssFamily.matchedFont, fromCssFamily.variant], ["cambria", "bold"]);

  const fromSystemFont = matchDocumentFont({
    internalName: "g_d0_sf2",
    style: { fontFamily: "monospace" },
    fontObject: { systemFontInfo: { css: '"Courier New",g_d0_sf2,monospace', loadedName: "g_d0_sf2" } },
  });
  assert.equal(fromSystemFont.matchedFont, "courier");

  const fromTextStyle = matchDocumentFont({ internalName: "g_d1_f4", style: { fontFamily: "Georgia" } });
  assert.deepEqual([fromTextStyle.name, fromTextStyle.matchedFont], ["Georgia", "georgia"]);
});

test("a font known only by synthetic and generic names is helvetica regular under its first name", () => {
  const onlyGeneric = matchDocumentFont({
    internalName: "g_d0_f7",
    style: { fontFamily: "sans-serif" },
    fontObject: { loadedName: "g_d0_f7", fallbackName: "sans-serif" },
  });
  assert.deepEqual(onlyGeneric, {
    name: "g_d0_f7",
    matchedFont: "helvetica",
    variant: "regular",
    fontCandidates: ["g_d0_f7", "sans-serif"],
  });
  assert.deepEqual(matchDocumentFont({}), {
    name: "Unknown",
    matchedFont: "helvetica",
    variant: "regular",
    fontCandidates: [],
  });
  assert.equal(matchDocumentFont({ internalName: "  " }).name, "Unknown");
});

test("candidates keep the library's order, once each, without empty or non-text values", () => {
  const match = matchDocumentFont({
    internalName: "g_d0_f2",
    style: { fontFamily: "serif" },
    fontObject: {
      name: "Foo-Bold",
      loadedName: "g_d0_f2",
      fallbackName: "",
      cssFontInfo: { fontFamily: "Foo" },
      systemFontInfo: { css: "Foo-Bold", loadedName: 7 },
      data: new Uint8Array(4),
      fontFamily: "Foo",
    },
  });
  assert.deepEqual(match.fontCandidates, ["g_d0_f2", "serif", "Foo-Bold", "Foo"]);
  assert.deepEqual([match.name, match.variant], ["Foo-Bold", "bold"]);
});

test("the style reads every name: a bold internal name and an italic family give bolditalic", () => {
  const match = matchDocumentFont({
    internalName: "Lato-Bold",
    fontObject: { cssFontInfo: { fontFamily: "Lato Italic" } },
  });
  assert.deepEqual([match.matchedFont, match.variant], ["lato", "bolditalic"]);
});

test("name normalisation and the generic test", () => {
  assert.equal(normalizeDocumentFontName("Open_Sans Semi-Bold"), "opensanssemibold");
  assert.equal(normalizeDocumentFontName("TIMES"), "timesnewroman");
  assert.equal(normalizeDocumentFontName(null), "");
  for (const name of [
    "",
    "Unknown",
    "sans-serif",
    "Serif",
    "monospace",
    "system-ui",
    "g_d0_f1",
    "g_d12_sf3",
    "gd12f3",
  ]) {
    assert.equal(isGenericFontName(name), true, name);
  }
  for (const name of ["Georgia", "g_d0", "Gill Sans", "gf", "Goudy"])
    assert.equal(isGenericFontName(name), false, name);
});

test("every matched family is a key of the manifest", () => {
  for (const name of ["x", "Arial", "DejaVuSerif-Italic", "SourceSans", "g_d0_f1", "__proto__", "constructor"]) {
    assert.ok(Object.hasOwn(FONT_MANIFEST, matchDocumentFont(libraryFont(name)).matchedFont), name);
  }
});
