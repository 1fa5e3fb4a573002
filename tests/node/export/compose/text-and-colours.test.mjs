// The pure rules of the composition: line breaking, colours, the font file
// chosen by script and family, page-number texts, link addresses and the
// shown place of moved pen strokes.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { splitTextIntoLines } from "../../../../public/js/export/compose/line-breaking.js";
import {
  hexToRgb01,
  markupColor,
  normalizeHexColor,
  textColor01,
} from "../../../../public/js/export/compose/colors.js";
import { fontFileCandidates } from "../../../../public/js/fonts/font-choice.js";
import { pageNumberText } from "../../../../public/js/export/compose/page-texts.js";
import { asciiUri } from "../../../../public/js/export/compose/page-annotations.js";
import { placedStrokePoints } from "../../../../public/js/export/compose/strokes.js";

// Every character is 1 point wide at size 1.
const monospace = { widthOfTextAtSize: (text, size) => text.length * size };
const texts = (lines) => lines.map((line) => line.text);

describe("splitTextIntoLines", () => {
  test("fills lines with whole runs up to the width, measuring each", () => {
    const lines = splitTextIntoLines("aaa bbb ccc", monospace, 1, 7);
    assert.deepEqual(texts(lines), ["aaa bbb", " ccc"]);
    assert.deepEqual(
      lines.map((line) => line.width),
      [7, 4],
    );
  });

  test("line feeds break first; blank lines stay as they are", () => {
    assert.deepEqual(texts(splitTextIntoLines("one\n\n   \ntwo", monospace, 1, 100)), ["one", "", "   ", "two"]);
    assert.deepEqual(texts(splitTextIntoLines("a\r\nb", monospace, 1, 100)), ["a", "b"]);
  });

  test("a run wider than the line stands alone, uncut", () => {
    assert.deepEqual(texts(splitTextIntoLines("ab verylongword cd", monospace, 1, 5)), ["ab ", "verylongword", " cd"]);
  });

  test("the size scales the widths", () => {
    assert.deepEqual(texts(splitTextIntoLines("aa bb", monospace, 2, 8)), ["aa ", "bb"]);
  });
});

describe("colours", () => {
  test("normalizeHexColor", () => {
    const cases = [
      [" #AbCdEf ", "#abcdef"],
      ["123456", "#123456"],
      ["transparent", "#000000"],
      ["#fff", "#000000"],
      [12, "#000000"],
    ];
    for (const [input, expected] of cases) assert.equal(normalizeHexColor(input), expected, String(input));
    assert.equal(normalizeHexColor("red", "#3498db"), "#3498db");
  });

  test("hex and CSS colours in 0..1", () => {
    assert.deepEqual(hexToRgb01("#ff0080"), { r: 1, g: 0, b: 128 / 255 });
    assert.deepEqual(textColor01("rgb(255, 0, 51)"), { r: 1, g: 0, b: 0.2 });
    assert.deepEqual(textColor01("#00ff00"), { r: 0, g: 1, b: 0 });
    assert.deepEqual(textColor01("blue"), { r: 0, g: 0, b: 0 });
  });

  test("markup colours carry their opacity", () => {
    assert.deepEqual(markupColor("rgba(255, 255, 0, 0.4)"), { color: { r: 1, g: 1, b: 0 }, opacity: 0.4 });
    assert.deepEqual(markupColor("rgb(0, 0, 255)"), { color: { r: 0, g: 0, b: 1 }, opacity: 0.4 });
    assert.deepEqual(markupColor("#ff0000"), { color: { r: 1, g: 0, b: 0 }, opacity: 1 });
    assert.deepEqual(markupColor("hsl(0, 0%, 0%)"), { color: { r: 1, g: 1, b: 0 }, opacity: 0.4 });
  });
});

describe("the font file of a text", () => {
  const cases = [
    ["Latin alone takes the family", ["Hello", "georgia", "bold", "normal"], "/fonts/georgia/bold.ttf"],
    ["Latin with Chinese takes the Chinese face", ["Total 合计", "georgia"], "/fonts/NotoSansSC-Regular.ttf"],
    ["kana with Chinese takes the Japanese face", ["漢字とかな", "helvetica"], "/fonts/NotoSansJP-Regular.ttf"],
    ["Korean bold", ["한국어", "helvetica", "bold"], "/fonts/NotoSansKR-Bold.ttf"],
    [
      "Arabic italic uses the upright file",
      ["مرحبا", "helvetica", "normal", "italic"],
      "/fonts/NotoSansArabic-Regular.ttf",
    ],
    ["Greek takes Arial in its variant", ["Ελληνικά", "helvetica", "bold", "italic"], "/fonts/ARIALBI.TTF"],
    [
      "Greek with a Chinese character takes the Chinese face",
      ["Ελληνικά 中", "helvetica"],
      "/fonts/NotoSansSC-Regular.ttf",
    ],
    ["a generic family maps to its key", ["Serif", "Serif", "bold", "italic"], "/fonts/timesnewroman/bolditalic.ttf"],
    [
      "a family without the variant falls back to its regular face",
      ["x", "dejavusans", "normal", "italic"],
      "/fonts/dejavusans/regular.ttf",
    ],
    [
      "an unknown family falls back to Helvetica",
      ["x", "../../etc", "normal", "normal"],
      "/fonts/helvetica/regular.ttf",
    ],
  ];
  for (const [what, args, first] of cases) {
    test(what, () => {
      const files = fontFileCandidates(...args);
      assert.equal(files[0], first);
      assert.equal(files.at(-1), "/fonts/ARIAL.TTF");
      assert.ok(files.every((file) => file.startsWith("/fonts/") && !file.includes("..")));
    });
  }
});

describe("small texts", () => {
  test("page numbers replace only the first {n} and {total}", () => {
    assert.equal(pageNumberText("Page {n} of {total}", 2, 3), "Page 2 of 3");
    assert.equal(pageNumberText("{n}/{n} {total}{total}", 4, 9), "4/{n} 9{total}");
    assert.equal(pageNumberText("$& {n}", 1, 1), "$& 1");
  });

  test("link addresses are 7-bit text", () => {
    assert.equal(asciiUri(" https://example.com/a b?q=ü "), "https://example.com/a%20b?q=%C3%BC");
    assert.equal(asciiUri("https://例え.jp/(x)"), "https://%E4%BE%8B%E3%81%88.jp/(x)");
  });

  test("a moved and resized pen stroke is placed in its box; an untouched one keeps its points", () => {
    const paths = [
      { x: 10, y: 20 },
      { x: 30, y: 60 },
    ];
    assert.deepEqual(placedStrokePoints({ paths, x: 10, y: 20, width: 20, height: 40 }), paths);
    assert.deepEqual(placedStrokePoints({ paths, x: 110, y: 20, width: 20, height: 40 }), [
      { x: 110, y: 20 },
      { x: 130, y: 60 },
    ]);
    // Three times as wide: the node (box and its 10 px margin) grows from 40 to 80 px.
    const grown = placedStrokePoints({ paths, x: 10, y: 20, width: 60, height: 40 });
    assert.deepEqual(
      grown.map((p) => p.x),
      [20, 60],
    );
  });
});
