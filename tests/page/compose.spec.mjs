// The drawing of every element kind into the exported pages, from records
// put into the element maps, checked with poppler, qpdf and mutool: each
// kind lands where the editor shows it on an upright page, a page turned
// 90 degrees and a page whose CropBox is offset from its MediaBox; links,
// comments, page numbers, recognised text and crop boxes follow their pages.
import { test, expect } from "./support/fixtures.mjs";
import {
  POINTS_PER_PX,
  arrangePages,
  composeFixture,
  exportToFile,
  fontList,
  glyphOrigins,
  openDocument,
  pageText,
  putRecords,
  qpdfJson,
  renderPage,
  run,
} from "./compose-helpers.mjs";
import { CROPPED_PAGE, LETTER } from "../fixtures/compose/make-compose-fixtures.mjs";

test.describe.configure({ timeout: 120_000 });

const FIXTURE = composeFixture("turned-pages.pdf");
// Output pages: original 1 (upright), 2 (turned 90), 5 (cropped).
const ORDER = [1, 2, 5];
const SHOWN = [LETTER, { width: LETTER.height, height: LETTER.width }, CROPPED_PAGE.cropBox];

const RED = [255, 0, 0];
const GREEN = [0, 255, 0];
const BLUE = [0, 0, 255];
const MAGENTA = [255, 0, 255];
const WHITE = [255, 255, 255];
const HIGHLIGHT_ON_WHITE = [255, 255, 153];

// One record of each kind, in base px, and a point of each (base px) that
// shows its colour when it is drawn where the editor shows it.
function recordsOfEachKind(page, pictures) {
  const id = (kind) => `${kind}_${page}`;
  return {
    annotations: [
      { id: id("text"), x: 40, y: 440, text: `Text box ${page}`, fontSize: 14, color: "#000000", width: 200 },
    ],
    inputBoxes: [{ id: id("field"), x: 300, y: 440, width: 150, height: 30, type: "text", rotation: 0 }],
    signatures: [{ id: id("sig"), x: 40, y: 40, width: 80, height: 40, data: pictures.png, rotation: 0 }],
    images: [{ id: id("img"), x: 200, y: 40, width: 80, height: 40, data: pictures.jpeg, format: "jpeg", rotation: 0 }],
    highlights: [
      {
        id: id("hl"),
        type: "highlight",
        color: "rgba(255, 255, 0, 0.4)",
        rects: [{ x: 40, y: 140, width: 120, height: 30 }],
        text: "x",
      },
      {
        id: id("ul"),
        type: "underline",
        color: "#ff0000",
        rects: [{ x: 200, y: 140, width: 120, height: 30 }],
        text: "y",
      },
    ],
    drawings: [
      {
        id: id("pen"),
        paths: [
          { x: 40, y: 240 },
          { x: 160, y: 240 },
        ],
        color: "#0000ff",
        strokeWidth: 6,
        x: 40,
        y: 240,
        width: 120,
        height: 0,
      },
    ],
    shapes: [
      {
        id: id("shape"),
        type: "rectangle",
        x: 200,
        y: 220,
        width: 80,
        height: 40,
        startX: 200,
        startY: 240,
        endX: 280,
        endY: 240,
        borderColor: "#000000",
        fillColor: "#ff00ff",
        hasBorder: true,
        hasFill: true,
        strokeWidth: 2,
      },
    ],
    tables: [
      {
        id: id("table"),
        x: 40,
        y: 320,
        rows: 1,
        cols: 2,
        rotation: 0,
        fontFamily: "helvetica",
        fontSize: 12,
        borderWidth: 1,
        borderColor: "#d1d5db",
        cells: [
          [
            { text: `Cell ${page}`, width: 80, height: 28 },
            { text: "", width: 80, height: 28 },
          ],
        ],
      },
    ],
    linkAnnotations: [
      { elementId: id("text"), url: "https://example.com/page?n=1&ü", x: 40, y: 440, width: 200, height: 20 },
    ],
    comments: [{ id: id("note"), x: 400, y: 40, author: "Ada", text: `Note ${page}`, color: [1, 1, 0] }],
  };
}

const PROBES = [
  ["signature", { x: 80, y: 60 }, RED],
  ["image", { x: 240, y: 60 }, GREEN],
  ["highlight", { x: 100, y: 155 }, HIGHLIGHT_ON_WHITE],
  ["underline", { x: 260, y: 170 }, RED],
  ["drawing", { x: 100, y: 240 }, BLUE],
  ["shape fill", { x: 240, y: 240 }, MAGENTA],
  ["table cell", { x: 150, y: 334 }, WHITE],
];

async function makePictures(page) {
  return page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 40;
    canvas.height = 20;
    const context = canvas.getContext("2d");
    context.fillStyle = "#ff0000";
    context.fillRect(0, 0, 40, 20);
    const png = canvas.toDataURL("image/png");
    context.fillStyle = "#00ff00";
    context.fillRect(0, 0, 40, 20);
    return { png, jpeg: canvas.toDataURL("image/jpeg", 1) };
  });
}

const close = (actual, expected, tolerance) =>
  actual.every((value, index) => Math.abs(value - expected[index]) <= tolerance);

// qpdf's JSON (version 2) holds each object under "obj:N G R" and writes references as "N G R".
function resolver(json) {
  const objects = json.qpdf[1];
  const resolve = (value) =>
    typeof value === "string" && /^\d+ \d+ R$/.test(value) ? objects[`obj:${value}`]?.value : value;
  return resolve;
}

function annotationsOfPage(json, pageIndex) {
  const resolve = resolver(json);
  const page = resolve(json.pages[pageIndex].object);
  return (resolve(page["/Annots"]) ?? []).map((ref) => {
    const annot = resolve(ref);
    return { ...annot, "/A": resolve(annot["/A"]) };
  });
}

test("one record of each kind draws where the editor shows it, on upright, turned and cropped pages", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, FIXTURE, 5);
  await arrangePages(page, ORDER);
  const pictures = await makePictures(page);
  const maps = {};
  for (const original of ORDER) {
    for (const [name, records] of Object.entries(recordsOfEachKind(original, pictures)))
      (maps[name] ??= {})[original] = records;
  }
  maps.ocrTextBlocks = Object.fromEntries(
    ORDER.map((original) => [
      original,
      [{ text: `Recognised ${original}`, confidence: 0.9, bounds: [0.5, 0.8, 0.3, 0.03] }],
    ]),
  );
  await putRecords(page, maps);
  await page.evaluate(() => {
    // The settings objects are published by the tools that edit them; until then the test makes them.
    window.pageNumberSettings ??= {};
    window.watermarkSettings ??= {};
    Object.assign(window.pageNumberSettings, {
      enabled: true,
      format: "Page {n} of {total}",
      position: "bottom-center",
      fontSize: 12,
    });
    Object.assign(window.watermarkSettings, {
      enabled: true,
      text: "DRAFT",
      fontSize: 48,
      color: "#888888",
      opacity: 0.3,
      rotation: -45,
    });
  });
  const path = await exportToFile(page, "each-kind.pdf");
  expect(run("qpdf", ["--check", path])).toContain("No syntax or stream encoding errors");
  const json = qpdfJson(path);

  for (const [index, original] of ORDER.entries()) {
    const number = index + 1;
    const shown = SHOWN[index];
    const image = renderPage(path, number);
    expect([image.width, image.height], `page ${number} size`).toEqual([
      Math.round(shown.width),
      Math.round(shown.height),
    ]);
    for (const [what, at, color] of PROBES) {
      const pixel = image.rgb(at.x * POINTS_PER_PX, at.y * POINTS_PER_PX);
      expect(close(pixel, color, 40), `${what} on page ${number}: ${pixel}`).toBe(true);
    }
    // The turned watermark and the spaced-out recognised text come out with breaks between letters.
    const text = pageText(path, number).replace(/\s+/g, "");
    for (const expected of [
      `Textbox${original}`,
      `Cell${original}`,
      "DRAFT",
      `Page${number}of3`,
      `Recognised${original}`,
    ]) {
      expect(text, `page ${number}`).toContain(expected);
    }

    // The text box's first letter starts at its x, on the shown page.
    const first = glyphOrigins(path, number).find((glyph) => glyph.c === "T");
    expect(Math.abs(first.x - 40 * POINTS_PER_PX), `text box x on page ${number}`).toBeLessThan(1);

    const annots = annotationsOfPage(json, index);
    const link = annots.find((annot) => annot["/Subtype"] === "/Link");
    expect(link["/A"]["/URI"]).toBe("u:https://example.com/page?n=1&%C3%BC");
    const note = annots.find((annot) => annot["/Subtype"] === "/Text");
    expect([note["/Contents"], note["/T"], note["/Name"], note["/Open"]]).toEqual([
      `u:Note ${original}`,
      "u:Ada",
      "/Comment",
      false,
    ]);
    const fields = json.acroform.fields.filter((field) => field.pageposfrom1 === number);
    expect(
      fields.map((field) => field.fullname),
      `fields on page ${number}`,
    ).toEqual([expect.stringMatching(new RegExp(`^text_p${number}_\\d+_\\d+$`))]);
  }

  // pdfinfo reads one link address per page.
  const urls = run("pdfinfo", ["-url", path]).trim().split("\n").slice(1);
  expect(urls.map((line) => line.trim().split(/\s+/).slice(0, 2))).toEqual(
    ORDER.map((_, index) => [String(index + 1), "Annotation"]),
  );
  expect(urls.every((line) => line.trim().endsWith("https://example.com/page?n=1&%C3%BC"))).toBe(true);
  expect(pageProblems).toEqual([]);
});

// Liberation Sans, the face of "helvetica": ascent and descent per em (hhea).
const FACE_ASCENT = 0.905;
const FACE_DESCENT = 0.212;
const LINE_HEIGHT = 1.2;
const CSS_PX_PER_POINT = 96 / 72;

// The first baseline of a text box's text as the editor shows it, in points
// from the shown page's top: the box's top, its 1 px border, half the
// leading of its 1.2 line height, then the face's ascent.
function shownBaseline(y, fontSize) {
  const px = fontSize * CSS_PX_PER_POINT;
  const halfLeading = (LINE_HEIGHT * px - (FACE_ASCENT + FACE_DESCENT) * px) / 2;
  return (y + 1 + halfLeading + FACE_ASCENT * px) * POINTS_PER_PX;
}

test("a text box lands where it is shown within 1 pt on pages turned 0, 90, 180 and 270 and on a cropped page", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, FIXTURE, 5);
  await arrangePages(page, [1, 2, 3, 4, 5]);
  const box = { x: 100, y: 200, fontSize: 16 };
  await putRecords(page, {
    annotations: Object.fromEntries(
      [1, 2, 3, 4, 5].map((original) => [
        original,
        [
          {
            id: `placed_${original}`,
            ...box,
            text: "Placed here\nNext line",
            color: "#000000",
            fontFamily: "helvetica",
            width: 300,
          },
        ],
      ]),
    ),
  });
  const path = await exportToFile(page, "placed.pdf");
  for (let number = 1; number <= 5; number++) {
    const glyphs = glyphOrigins(path, number);
    const [first, second] = ["P", "N"].map((c) => glyphs.find((glyph) => glyph.c === c));
    const where = `page ${number}: ${JSON.stringify([first, second])}`;
    expect(Math.abs(first.x - box.x * POINTS_PER_PX), where).toBeLessThan(1);
    expect(Math.abs(first.y - shownBaseline(box.y, box.fontSize)), where).toBeLessThan(1);
    // The second line lies one line below, at the same x.
    expect(Math.abs(second.x - first.x), where).toBeLessThan(0.01);
    expect(Math.abs(second.y - first.y - box.fontSize * LINE_HEIGHT), where).toBeLessThan(0.01);
  }
  expect(pageProblems).toEqual([]);
});

test("the crop box equals the margins on upright, turned and cropped pages", async ({ page, pageProblems }) => {
  await openDocument(page, FIXTURE, 5);
  await arrangePages(page, [1, 2, 3, 4, 5]);
  // Base px of the shown page: 40 px left, 80 right, 120 top, 160 bottom are 30, 60, 90 and 120 points.
  const margins = { left: 40, right: 80, top: 120, bottom: 160 };
  await putRecords(page, { cropSettings: Object.fromEntries([1, 2, 3, 4, 5].map((original) => [original, margins])) });
  const path = await exportToFile(page, "cropped.pdf");
  const info = run("pdfinfo", ["-box", "-f", "1", "-l", "5", path]);
  const cropBox = (number) =>
    new RegExp(`Page\\s+${number} CropBox:\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)`)
      .exec(info)
      .slice(1)
      .map(Number);
  // [x1, y1, x2, y2] of the unturned page that shows those margins once turned.
  const { x, y, width, height } = CROPPED_PAGE.cropBox;
  expect([1, 2, 3, 4, 5].map(cropBox)).toEqual([
    [30, 120, 612 - 60, 792 - 90],
    [90, 30, 612 - 120, 792 - 60],
    [60, 90, 612 - 30, 792 - 120],
    [120, 60, 612 - 90, 792 - 30],
    [x + 30, y + 120, x + width - 60, y + height - 90],
  ]);
  expect(pageProblems).toEqual([]);
});

const SCRIPT_TEXTS = [
  ["Latin", "Quick brown fox", "LiberationSans", true],
  ["Greek", "Καλημέρα κόσμε", "LiberationSans", true],
  ["Chinese", "你好世界", "NotoSansSC-Regular", true],
  ["Japanese", "こんにちは世界", "NotoSansJP-Regular", true],
  ["Korean", "안녕하세요", "NotoSansKR-Regular", true],
  ["Arabic", "مرحبا بالعالم", "NotoSansArabic-Regular", false],
  ["Hebrew", "שלום עולם", "NotoSansHebrew-Regular", false],
  ["Thai", "สวัสดีครับ", "NotoSansThai-Regular", false],
  ["Devanagari", "नमस्ते दुनिया", "NotoSansDevanagari-Regular", false],
];
const letters = (text) => [...text.replace(/[\s\u200e\u200f\u202a-\u202e]/g, "")].sort().join("");

test("a text box with a live node keeps the lines the node shows, underlined and in its colour", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, FIXTURE, 5);
  await arrangePages(page, [1, 2, 3, 4, 5]);
  const shownLines = await page.evaluate(async () => {
    const { elementMaps } = await import("/js/elements/element-maps.js");
    const box = document.querySelector('#pdf-container .page[data-original-page="1"]');
    const node = document.createElement("textarea");
    node.className = "annotation-text";
    node.value = "alpha beta gamma delta epsilon zeta eta theta";
    node.dataset.elementId = "wrapped";
    Object.assign(node.style, { left: "80px", top: "300px", width: "150px", height: "200px", color: "#ff0000" });
    node.style.setProperty("--font-size", "16px");
    box.appendChild(node);
    const record = {
      id: "wrapped",
      x: 80,
      y: 300,
      text: node.value,
      fontSize: 16,
      color: "#ff0000",
      fontFamily: "helvetica",
      textDecoration: "underline",
      width: 150,
      height: 200,
      textarea: node,
    };
    elementMaps.annotations.set(1, [record]);
    // The lines the browser shows: its line boxes' count from the text's height.
    const style = getComputedStyle(node);
    node.style.height = "0px";
    const count = Math.round(node.scrollHeight / parseFloat(style.lineHeight));
    node.style.height = "200px";
    return count;
  });
  expect(shownLines).toBeGreaterThan(2);
  const path = await exportToFile(page, "wrapped.pdf");
  const lines = pageText(path, 1)
    .split("\n")
    .filter((line) => line.trim());
  expect(lines.length).toBe(shownLines);
  expect(lines.join(" ").replace(/\s+/g, " ")).toBe("alpha beta gamma delta epsilon zeta eta theta");
  // The first line's underline, in red, 0.1 × the size below its baseline.
  const first = glyphOrigins(path, 1).find((glyph) => glyph.c === "a");
  const image = renderPage(path, 1);
  expect(close(image.rgb(first.x + 5, first.y + 1.6), RED, 60), String(image.rgb(first.x + 5, first.y + 1.6))).toBe(
    true,
  );
  expect(pageProblems).toEqual([]);
});

test.describe("text boxes typed through the Text tool", () => {
  async function typeTextBox(page, originalPage, text) {
    await page.evaluate(
      (original) => document.querySelector(`.page[data-original-page="${original}"]`).scrollIntoView(),
      originalPage,
    );
    await page.click("#insert-dropdown-btn");
    await page.click("#text-mode");
    await page.waitForSelector(".annotation-text.editing");
    await page.keyboard.type(text);
    // Leave editing, so the box keeps its text.
    await page.evaluate(() => document.activeElement.blur());
    return page.evaluate(() => {
      const record = [...window.annotations.values()].flat().at(-1);
      return { id: record.id, x: record.x, y: record.y, text: record.text, node: record.textarea?.value };
    });
  }

  test("in nine scripts they come back from the PDF, each in an embedded subset of its script's face", async ({
    page,
    pageProblems,
  }) => {
    await openDocument(page, FIXTURE, 5);
    await arrangePages(page, [1, 2, 3, 4, 5]);
    for (const [index, [, text]] of SCRIPT_TEXTS.entries()) {
      const typed = await typeTextBox(page, 1, text);
      expect([typed.text, typed.node]).toEqual([text, text]);
      // Set apart one below the other, as a move would leave them.
      await page.evaluate(
        ([id, y]) => {
          const record = window.annotations.get(1).find((entry) => entry.id === id);
          record.x = 40;
          record.y = y;
          Object.assign(record.textarea.style, {
            left: `${40 * window.currentZoom}px`,
            top: `${y * window.currentZoom}px`,
          });
        },
        [typed.id, 40 + index * 60],
      );
    }
    const path = await exportToFile(page, "typed-scripts.pdf");
    const lines = pageText(path, 1)
      .split("\n")
      .map((line) => line.trim())
      .filter(Boolean);
    expect(lines.length).toBe(SCRIPT_TEXTS.length);
    SCRIPT_TEXTS.forEach(([script, text, , exact], index) => {
      if (exact) expect(lines[index], script).toBe(text);
      else expect(letters(lines[index]), script).toBe(letters(text));
    });
    const faces = fontList(path).filter((font) => font.embedded);
    for (const [script, , face] of SCRIPT_TEXTS) {
      const found = faces.filter((font) => font.name.replace(/^[A-Z]{6}\+/, "") === face);
      expect(
        found.map((font) => [font.subset, font.unicode]),
        script,
      ).toEqual([[true, true]]);
    }
    expect(pageProblems).toEqual([]);
  });

  test("each lands where it is shown within 1 pt on turned and cropped pages", async ({ page, pageProblems }) => {
    await openDocument(page, FIXTURE, 5);
    await arrangePages(page, [1, 2, 3, 4, 5]);
    const typed = [];
    for (const original of [1, 2, 3, 4, 5]) typed.push(await typeTextBox(page, original, `Placed ${original}`));
    const path = await exportToFile(page, "typed-placed.pdf");
    typed.forEach((box, index) => {
      const first = glyphOrigins(path, index + 1).find((glyph) => glyph.c === "P");
      const where = `page ${index + 1}: ${JSON.stringify([box, first])}`;
      expect(Math.abs(first.x - box.x * POINTS_PER_PX), where).toBeLessThan(1);
      expect(Math.abs(first.y - shownBaseline(box.y, 16)), where).toBeLessThan(1);
    });
    expect(pageProblems).toEqual([]);
  });
});
