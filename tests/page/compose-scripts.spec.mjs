// Text in many scripts through the real export, judged by poppler and
// mutool against what Chromium shows: every word of a typed text box comes
// back, left to right in the order of the editor's own character boxes,
// each face embedded once as a subset and its glyphs drawn; table cells,
// page numbers, watermarks and dropdowns mix scripts too; a character no
// face has, or dropdown options no one face has, stop the export.
import { test, expect } from "./support/fixtures.mjs";
import { exportFixture } from "./export-helpers.mjs";
import {
  POINTS_PER_PX,
  arrangePages,
  composeFixture,
  exportToFile,
  fontList,
  glyphOrigins,
  openDocument,
  putRecords,
  qpdfJson,
  renderPage,
  run,
  wordBoxes,
} from "./compose-helpers.mjs";

test.describe.configure({ timeout: 120_000 });

const FIXTURE = composeFixture("turned-pages.pdf");
const WORDS = ["Hello", "Ελληνικά", "日本語", "한국어", "עברית", "العربية", "ไทย", "नमस्ते"];
const MIXED = WORDS.join(" ");
const FACES = [
  "LiberationSans",
  "NotoSansArabic-Regular",
  "NotoSansDevanagari-Regular",
  "NotoSansHebrew-Regular",
  "NotoSansKR-Regular",
  "NotoSansSC-Regular",
  "NotoSansThai-Regular",
];
const RIGHT_TO_LEFT = /[\u0590-\u06ff]/u;

async function typeTextBox(page, text) {
  await page.click("#insert-dropdown-btn");
  await page.click("#text-mode");
  await page.waitForSelector(".annotation-text.editing");
  await page.keyboard.insertText(text);
  await page.evaluate(() => document.activeElement.blur());
  // A box measured while a script face was still loading is fitted again
  // once it has loaded; its words are measured after that.
  await expect(page.locator(".annotation-text[data-awaiting-faces]")).toHaveCount(0);
  return page.evaluate(() => [...window.annotations.values()].flat().at(-1).id);
}

// The left edge (base px from the page's left) of each word as the editor
// lays out the box's text: a copy of the text area's text in a block with
// its computed font and width, over the same place, measured with
// Range.getClientRects.
async function shownWordLefts(page, id, words) {
  return page.evaluate(
    ([elementId, list]) => {
      const area = document.querySelector(`.annotation-text[data-element-id="${elementId}"]`);
      const style = getComputedStyle(area);
      const copy = document.createElement("div");
      for (const name of [
        "fontFamily",
        "fontSize",
        "fontWeight",
        "fontStyle",
        "lineHeight",
        "whiteSpace",
        "letterSpacing",
        "direction",
      ]) {
        copy.style[name] = style[name];
      }
      Object.assign(copy.style, {
        position: "absolute",
        left: area.style.left,
        top: area.style.top,
        width: `${area.clientWidth}px`,
        padding: style.padding,
      });
      copy.textContent = area.value;
      area.parentElement.appendChild(copy);
      const pageLeft = area.parentElement.getBoundingClientRect().left;
      const range = document.createRange();
      const lefts = list.map((word) => {
        const start = area.value.indexOf(word);
        range.setStart(copy.firstChild, start);
        range.setEnd(copy.firstChild, start + word.length);
        return Math.min(...[...range.getClientRects()].map((rect) => rect.left)) - pageLeft;
      });
      copy.remove();
      return lefts.map((left) => left / window.currentZoom);
    },
    [id, words],
  );
}

// The word boxes of `path`'s page 1 whose middle lies within the band of points `top`..`bottom`, left to right.
function wordsInBand(path, top, bottom) {
  const middle = (word) => (word.yMin + word.yMax) / 2;
  return wordBoxes(path, 1)
    .filter((word) => middle(word) >= top && middle(word) <= bottom)
    .sort((a, b) => a.xMin - b.xMin);
}

// pdftotext spells a right-to-left word's boxes left to right.
const asRead = (text) => (RIGHT_TO_LEFT.test(text) ? [...text].reverse().join("") : text);

function inkIn(image, { xMin, yMin, xMax, yMax }) {
  let dark = 0;
  for (let y = Math.ceil(yMin); y < yMax; y++) {
    for (let x = Math.ceil(xMin); x < xMax; x++) if (image.rgb(x, y).every((value) => value < 128)) dark += 1;
  }
  return dark;
}

test("a text box in eight scripts: every word read back, in the editor's order, one subset per face, each word inked", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, FIXTURE, 5);
  await arrangePages(page, [1]);
  const id = await typeTextBox(page, MIXED);
  const record = await page.evaluate((elementId) => {
    const entry = window.annotations.get(1).find((item) => item.id === elementId);
    return {
      text: entry.text,
      x: entry.x,
      y: entry.y,
      height: entry.height,
      value: entry.textarea.value,
      lines: entry.textarea.scrollHeight,
    };
  }, id);
  expect([record.text, record.value]).toEqual([MIXED, MIXED]);
  const shown = await shownWordLefts(page, id, WORDS);
  const shownOrder = WORDS.map((word, index) => [word, shown[index]])
    .sort((a, b) => a[1] - b[1])
    .map(([word]) => word);
  // Chromium shows the right-to-left pair swapped.
  expect(shownOrder).toEqual(["Hello", "Ελληνικά", "日本語", "한국어", "العربية", "עברית", "ไทย", "नमस्ते"]);

  const path = await exportToFile(page, "mixed-scripts.pdf");
  expect(run("qpdf", ["--check", path])).toContain("No syntax or stream encoding errors");
  const read = run("pdftotext", ["-f", "1", "-l", "1", path, "-"]);
  for (const word of WORDS) expect(read, word).toContain(word);

  const top = record.y * POINTS_PER_PX;
  const words = wordsInBand(path, top, top + record.height * POINTS_PER_PX);
  expect(words.map((word) => asRead(word.text))).toEqual(shownOrder);
  // Each word starts near where the editor shows it (faces differ a little from the browser's).
  for (const [index, word] of shownOrder.entries()) {
    expect(Math.abs(words[index].xMin - shown[WORDS.indexOf(word)] * POINTS_PER_PX), word).toBeLessThan(20);
  }

  const faces = fontList(path).filter((font) => font.embedded);
  expect(faces.map((font) => font.name.replace(/^[A-Z]{6}\+/, "")).sort()).toEqual(FACES);
  expect(faces.every((font) => font.subset && font.unicode && /^[A-Z]{6}\+/.test(font.name))).toBe(true);

  const image = renderPage(path, 1);
  for (const word of words) expect(inkIn(image, word), word.text).toBeGreaterThan(10);
  expect(pageProblems).toEqual([]);
});

test("table cells, page numbers and the watermark mix scripts; a dropdown's options take one face", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, FIXTURE, 5);
  await arrangePages(page, [1]);
  await putRecords(page, {
    tables: {
      1: [
        {
          id: "mixed-table",
          x: 40,
          y: 300,
          rows: 1,
          cols: 2,
          rotation: 0,
          fontFamily: "helvetica",
          fontSize: 12,
          borderWidth: 1,
          borderColor: "#d1d5db",
          cells: [
            [
              { text: "Total 总计", width: 160, height: 28 },
              { text: "סה״כ 42", width: 160, height: 28 },
            ],
          ],
        },
      ],
    },
    inputBoxes: {
      1: [
        {
          id: "mixed-dropdown",
          x: 40,
          y: 400,
          width: 150,
          height: 30,
          type: "dropdown",
          options: ["Красный", "Синий"],
        },
      ],
    },
  });
  await page.evaluate(() => {
    window.pageNumberSettings ??= {};
    window.watermarkSettings ??= {};
    Object.assign(window.pageNumberSettings, {
      enabled: true,
      format: "Page {n} · 第{total}页",
      position: "bottom-center",
      fontSize: 12,
    });
    Object.assign(window.watermarkSettings, {
      enabled: true,
      text: "DRAFT مسودة",
      fontSize: 40,
      color: "#888888",
      opacity: 0.5,
      rotation: 0,
    });
  });
  const path = await exportToFile(page, "mixed-kinds.pdf");
  expect(run("qpdf", ["--check", path])).toContain("No syntax or stream encoding errors");
  const read = run("pdftotext", ["-f", "1", "-l", "1", path, "-"]);
  for (const word of ["Total", "总计", "סה״כ", "42", "Page", "第1页", "DRAFT", "مسودة"])
    expect(read, word).toContain(word);
  // The dropdown keeps its options and names, for its appearance, a face that has them.
  const objects = Object.values(qpdfJson(path).qpdf[1]).map((entry) => entry.value);
  const dropdown = objects.find((value) => value?.["/FT"] === "/Ch");
  expect(dropdown["/Opt"]).toEqual([
    ["u:Красный", "u:Красный"],
    ["u:Синий", "u:Синий"],
  ]);
  expect(dropdown["/DA"]).toMatch(/\/LiberationSans \d+ Tf/);
  expect(pageProblems).toEqual([]);
});

test("on a page turned 90 degrees the runs of a text box and a table cell follow one baseline, left to right as shown", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, FIXTURE, 5);
  // Original page 2 is turned 90 degrees in the file.
  await arrangePages(page, [2]);
  const text = "Total 总计 שלום";
  await putRecords(page, {
    annotations: { 2: [{ id: "turned-text", x: 40, y: 60, text, fontSize: 14, color: "#000000", width: 400 }] },
    tables: {
      2: [
        {
          id: "turned-table",
          x: 40,
          y: 200,
          rows: 1,
          cols: 1,
          rotation: 0,
          fontFamily: "helvetica",
          fontSize: 12,
          borderWidth: 1,
          borderColor: "#d1d5db",
          cells: [[{ text, width: 300, height: 28 }]],
        },
      ],
    },
  });
  const path = await exportToFile(page, "turned-runs.pdf");
  // mutool writes characters outside ASCII as XML character references.
  const glyphs = glyphOrigins(path, 1).map((glyph) => ({
    ...glyph,
    c: glyph.c.replace(/&#x([0-9a-f]+);/gi, (_, hex) => String.fromCodePoint(parseInt(hex, 16))),
  }));
  for (const [what, top, bottom] of [
    ["text box", 40, 80],
    ["table cell", 150, 180],
  ]) {
    const line = glyphs.filter((glyph) => glyph.y > top && glyph.y < bottom);
    const xOf = (characters) => line.filter((glyph) => characters.includes(glyph.c)).map((glyph) => glyph.x);
    const [latin, chinese, hebrew] = [xOf("Total"), xOf("总计"), xOf("שלום")];
    expect([latin.length, chinese.length, hebrew.length], what).toEqual([5, 2, 4]);
    expect(Math.max(...line.map((glyph) => glyph.y)) - Math.min(...line.map((glyph) => glyph.y)), what).toBeLessThan(
      0.5,
    );
    expect(Math.max(...latin) < Math.min(...chinese) && Math.max(...chinese) < Math.min(...hebrew), what).toBe(true);
    // The Hebrew word is drawn right to left: its first letter is its rightmost.
    expect(xOf("ש")[0], what).toBe(Math.max(...hebrew));
  }
  expect(pageProblems).toEqual([]);
});

test("imported form values in other scripts are shown in a face that has them, and flatten readable", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, exportFixture("form-fields.pdf"), 1);
  await arrangePages(page, [1]);
  await page.evaluate(() => {
    window.__QUILLSPAN_TEST__.formFields.set("applicant.name", {
      actualFieldName: "applicant.name",
      value: "שלום עולם",
      type: "PDFTextField",
    });
    // An export without unsaved changes hands back the document as it was opened.
    window.hasUnsavedChanges = true;
  });
  const path = await exportToFile(page, "hebrew-value.pdf");
  expect(run("qpdf", ["--check", path])).toContain("No syntax or stream encoding errors");
  expect(fontList(path).some((font) => font.embedded && /NotoSansHebrew-Regular/.test(font.name))).toBe(true);
  expect(run("mutool", ["draw", "-q", "-F", "txt", "-o", "-", path, "1"])).toMatch(/שלום|םולש/);

  await page.evaluate(() => {
    window.__QUILLSPAN_TEST__.formFields.set("applicant.name", {
      actualFieldName: "applicant.name",
      value: "你好 世界",
      type: "PDFTextField",
    });
  });
  const flattened = await exportToFile(page, "chinese-flattened.pdf", { flatten: true });
  expect(run("pdftotext", [flattened, "-"])).toContain("你好 世界");
  expect(pageProblems.filter((line) => !/\[PDF-ENGINE-REPORT\]/.test(line))).toEqual([]);
});

test.describe("what cannot be drawn stops the export", () => {
  const CASES = [
    [
      "a text box character no face has",
      { annotations: { 1: [{ id: "t", x: 40, y: 40, text: "Stamp 𓀀", fontSize: 14, color: "#000000", width: 200 }] } },
      'The text "Stamp 𓀀" cannot be drawn: no font of this editor has the characters 𓀀.',
    ],
    [
      "a table cell character no face has",
      {
        tables: {
          1: [
            {
              id: "c",
              x: 40,
              y: 300,
              rows: 1,
              cols: 1,
              rotation: 0,
              fontFamily: "helvetica",
              fontSize: 12,
              borderWidth: 1,
              borderColor: "#d1d5db",
              cells: [[{ text: "𓀀", width: 80, height: 28 }]],
            },
          ],
        },
      },
      'The text "𓀀" cannot be drawn: no font of this editor has the characters 𓀀.',
    ],
    [
      "dropdown options no one face has",
      {
        inputBoxes: {
          1: [{ id: "d", x: 40, y: 400, width: 150, height: 30, type: "dropdown", options: ["אדום", "أحمر"] }],
        },
      },
      'The text "אדום أحمر" cannot be drawn in one form field: no font of this editor has all of its characters.',
    ],
  ];
  for (const [label, records, message] of CASES) {
    test(label, async ({ page, pageProblems }) => {
      await openDocument(page, FIXTURE, 5);
      await arrangePages(page, [1]);
      await putRecords(page, records);
      const outcome = await page.evaluate(async () => {
        try {
          const { pdfBlob } = await window.generatePDF();
          return { made: Boolean(pdfBlob) };
        } catch (error) {
          return { name: error.name, message: error.message };
        }
      });
      expect(outcome).toEqual({ name: "ExportRefusal", message });
      expect(pageProblems).toEqual([]);
    });
  }
});

test("the export's bidirectional order of a line is Chromium's, character by character", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, FIXTURE, 5);
  const LINES = [
    ["abc אבג def", "ltr"],
    ["אבג 123 דה, 4.5% שלום", "ltr"],
    ["price: 12.50 ש״ח (net)", "ltr"],
    ["שלום (world) עולם!", "ltr"],
    ["x = -3 + 4 אבג - 7 גדה", "ltr"],
    ["מחיר $100 ו-200 יח׳", "rtl"],
    ["hello, עולם 2024 and more", "rtl"],
    ["שלום world", "auto"],
    ["a1 ב2 c3 ד4", "ltr"],
  ];
  const compared = await page.evaluate(async (lines) => {
    const { paragraphLevel, reorderByLevels, resolveLevels } = await import("/js/export/compose/bidi.js");
    return lines.map(([line, direction]) => {
      const block = document.createElement("div");
      Object.assign(block.style, {
        position: "absolute",
        left: "0",
        top: "0",
        whiteSpace: "pre",
        font: "16px sans-serif",
      });
      block.dir = direction;
      block.textContent = line;
      document.body.appendChild(block);
      const range = document.createRange();
      const characters = [...line];
      let offset = 0;
      const lefts = characters.map((character) => {
        range.setStart(block.firstChild, offset);
        range.setEnd(block.firstChild, offset + character.length);
        offset += character.length;
        return range.getBoundingClientRect().left;
      });
      block.remove();
      // Spaces are left out: a browser may place the zero-width edge of a space at a run boundary either way.
      const visible = (index) => characters[index].trim() !== "";
      const shown = characters
        .map((_, index) => index)
        .filter(visible)
        .sort((a, b) => lefts[a] - lefts[b]);
      const levels = resolveLevels(characters, paragraphLevel(characters, direction));
      const ours = reorderByLevels(characters.map((_, index) => ({ index, level: levels[index] })))
        .map(({ index }) => index)
        .filter(visible);
      return {
        line,
        shown: shown.map((index) => characters[index]).join(""),
        ours: ours.map((index) => characters[index]).join(""),
      };
    });
  }, LINES);
  for (const { line, shown, ours } of compared) expect(ours, line).toBe(shown);
  expect(pageProblems).toEqual([]);
});
