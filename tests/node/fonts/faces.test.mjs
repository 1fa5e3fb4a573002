// Declaring and loading registry faces, against a fake style sheet and a fake
// font loader.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createFontRegistry } from "../../../public/js/fonts/faces.js";
import { manifestFaces } from "../../../public/js/fonts/manifest.js";

// A style sheet that keeps the rule texts; `refuse` names rules it throws on.
function fakeSheet(refuse = () => false) {
  const cssRules = [];
  return {
    cssRules,
    insertRule(rule, index) {
      if (refuse(rule)) throw new DOMException("bad rule", "SyntaxError");
      assert.equal(index, cssRules.length, "rules are appended");
      cssRules.push(rule);
      return index;
    },
  };
}

// A font loader that records its calls; `fail` makes load() reject.
function fakeFontSet({ fail = false } = {}) {
  const loads = [];
  let readyReads = 0;
  return {
    loads,
    get readyReads() {
      return readyReads;
    },
    load(font) {
      loads.push(font);
      return fail ? Promise.reject(new Error("network")) : Promise.resolve([]);
    },
    get ready() {
      readyReads += 1;
      return Promise.resolve(this);
    },
  };
}

function fakeLog() {
  const warnings = [];
  return { warnings, warn: (message) => warnings.push(message) };
}

function setUp(options = {}) {
  const sheet = options.sheet ?? fakeSheet();
  const fontSet = options.fontSet === undefined ? fakeFontSet() : options.fontSet;
  const log = fakeLog();
  const registry = createFontRegistry({ getSheet: () => sheet, fontSet, log });
  return { sheet, fontSet, log, registry };
}

const declaredFamilies = (sheet) => sheet.cssRules.map((rule) => rule.match(/font-family: "([^"]+)"/)[1]);

test("loading Arial bold in any case answers arial-bold and declares all four Arial faces", async () => {
  const { sheet, fontSet, registry } = setUp();
  assert.equal(await registry.loadFontFace("ARIAL", "bold"), "arial-bold");
  assert.deepEqual(declaredFamilies(sheet), ["arial-regular", "arial-bold", "arial-italic", "arial-bolditalic"]);
  assert.equal(
    sheet.cssRules[1],
    '@font-face { font-family: "arial-bold"; src: url("/fonts/arial/bold.ttf") format("truetype"); ' +
      "font-weight: bold; font-style: normal; font-display: swap; }",
  );
  assert.deepEqual(fontSet.loads, ['normal bold 16px "arial-bold"']);
  assert.equal(fontSet.readyReads, 1);
});

test("faces the registry lacks fall back to helvetica regular", async () => {
  const cases = [
    ["dejavusans", "italic"],
    ["dejavusans", "bolditalic"],
    ["comicsans", "regular"],
    ["", "bold"],
    [undefined, undefined],
    ["helvetica", "heavy"],
    ["helvetica", undefined],
    // Keys from records or workflow files select manifest families only.
    ["../../etc", "regular"],
    ["arial/../../x", "bold"],
    ["__proto__", "regular"],
    ["constructor", "bold"],
  ];
  for (const [family, style] of cases) {
    const { sheet, registry } = setUp();
    assert.equal(await registry.loadFontFace(family, style), "helvetica-regular", `${family} ${style}`);
    for (const rule of sheet.cssRules) assert.match(rule, /url\("\/fonts\/(helvetica|dejavusans)\/[a-z]+\.ttf"\)/);
  }
});

test("an otf face is declared with the opentype format and its descriptors", async () => {
  const { sheet, registry } = setUp();
  assert.equal(await registry.loadFontFace("gillsans", "bolditalic"), "gillsans-bolditalic");
  assert.match(
    sheet.cssRules[3],
    /url\("\/fonts\/gillsans\/bolditalic\.otf"\) format\("opentype"\); font-weight: bold; font-style: italic;/,
  );
});

test("every face is declared once and loaded once; later calls share the first load", async () => {
  const { sheet, fontSet, registry } = setUp();
  registry.registerAllFontFaces();
  registry.registerAllFontFaces();
  assert.equal(sheet.cssRules.length, manifestFaces().length);
  assert.equal(new Set(sheet.cssRules).size, sheet.cssRules.length);
  const names = await Promise.all([
    registry.loadFontFace("lato", "italic"),
    registry.loadFontFace("Lato", "italic"),
    registry.loadFontFace("lato", "italic"),
  ]);
  assert.deepEqual(names, ["lato-italic", "lato-italic", "lato-italic"]);
  assert.deepEqual(fontSet.loads, ['italic normal 16px "lato-italic"']);
  assert.equal(sheet.cssRules.length, manifestFaces().length);
});

test("a failed load check is logged and the name answered anyway, once", async () => {
  const { log, fontSet, registry } = setUp({ fontSet: fakeFontSet({ fail: true }) });
  assert.equal(await registry.loadFontFace("roboto", "bold"), "roboto-bold");
  assert.equal(await registry.loadFontFace("roboto", "bold"), "roboto-bold");
  assert.deepEqual(log.warnings, ["Font load check failed for roboto-bold"]);
  assert.equal(fontSet.loads.length, 1);
});

test("without a font loader the name is answered at once", async () => {
  const { registry } = setUp({ fontSet: null });
  assert.equal(await registry.loadFontFace("courier", "italic"), "courier-italic");
});

test("a rule that cannot be inserted is logged, the others follow, and its face falls back", async () => {
  const sheet = fakeSheet((rule) => rule.includes('"georgia-bold"'));
  const { log, registry } = setUp({ sheet });
  registry.registerAllFontFaces();
  assert.equal(sheet.cssRules.length, manifestFaces().length - 1);
  assert.deepEqual(log.warnings, ["Failed to insert @font-face rule for georgia-bold"]);
  assert.equal(await registry.loadFontFace("georgia", "bold"), "helvetica-regular");
  assert.equal(await registry.loadFontFace("georgia", "italic"), "georgia-italic");
});

test("when even helvetica cannot be declared the name helvetica-regular is answered", async () => {
  const sheet = fakeSheet((rule) => rule.includes('"helvetica-'));
  const { registry } = setUp({ sheet });
  assert.equal(await registry.loadFontFace("nosuchfont", "bold"), "helvetica-regular");
  assert.equal(await registry.loadFontFace("helvetica", "bold"), "helvetica-regular");
});

test("preloadFontVariants answers the set of names loaded, fallbacks included", async () => {
  const { registry } = setUp();
  assert.deepEqual(
    await registry.preloadFontVariants("timesnewroman"),
    new Set(["timesnewroman-regular", "timesnewroman-bold", "timesnewroman-italic", "timesnewroman-bolditalic"]),
  );
  assert.deepEqual(
    await registry.preloadFontVariants("DejaVuSans"),
    new Set(["dejavusans-regular", "dejavusans-bold", "helvetica-regular"]),
  );
  assert.deepEqual(await registry.preloadFontVariants("verdana", ["bold"]), new Set(["verdana-bold"]));
});
