// Rendering the pages of an opened document: rotation, the live form layer,
// annotations drawn as the export keeps them, links that open outside the
// editor, and the one shared rendering worker.
import { execFileSync } from "node:child_process";
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { FORM_FIELD, LETTER, LINK, STAMP } from "../fixtures/documents/pdf-builders.mjs";
import { canvasPixel, chooseFiles, fixture, near, pageBoxes, waitForPages, writeScratch } from "./open-helpers.mjs";

// Opening documents parses them in a worker; leave room on a busy machine.
test.describe.configure({ timeout: 90_000 });

const WHITE = [255, 255, 255];
const BLUE = [0, 0, 255];
const RED = [255, 0, 0];
const DARK_LIMIT = 160;

/** A rectangle in PDF points (origin bottom left) as fractions of a Letter page's canvas. */
function letterFractions({ x, y, width, height }, inset = 0) {
  const [pageWidth, pageHeight] = LETTER;
  return {
    left: (x + inset) / pageWidth,
    right: (x + width - inset) / pageWidth,
    top: (pageHeight - (y + height - inset)) / pageHeight,
    bottom: (pageHeight - (y + inset)) / pageHeight,
  };
}

// Number of pixels darker than DARK_LIMIT (any channel) inside `area` of page `num`'s canvas.
function darkPixels(page, num, area) {
  return page.evaluate(
    ([n, box, limit]) => {
      const canvas = document.querySelector(`#pdf-container .page[data-page-num="${n}"] canvas`);
      const x = Math.floor(canvas.width * box.left);
      const y = Math.floor(canvas.height * box.top);
      const width = Math.max(1, Math.floor(canvas.width * (box.right - box.left)));
      const height = Math.max(1, Math.floor(canvas.height * (box.bottom - box.top)));
      const probe = document.createElement("canvas");
      probe.width = width;
      probe.height = height;
      const context = probe.getContext("2d", { willReadFrequently: true });
      context.drawImage(canvas, x, y, width, height, 0, 0, width, height);
      const data = context.getImageData(0, 0, width, height).data;
      let dark = 0;
      for (let i = 0; i < data.length; i += 4) if (Math.min(data[i], data[i + 1], data[i + 2]) < limit) dark += 1;
      return dark;
    },
    [num, area, DARK_LIMIT],
  );
}

test.beforeEach(async ({ page }) => {
  await openEditor(page);
});

test("a page whose /Rotate is 90 is shown in landscape with its layers turned", async ({ page, pageProblems }) => {
  await chooseFiles(page, [fixture("rotated-page.pdf")]);
  await waitForPages(page, 1);
  const [box] = await pageBoxes(page);
  expect([box.width, box.height]).toEqual([1056, 816]);
  expect(box.bitmap[0]).toBeGreaterThan(box.bitmap[1]);
  // The media box's top edge (a blue bar) is on the right once turned.
  expect(near(await canvasPixel(page, 1, 0.985, 0.5), BLUE)).toBe(true);
  expect(near(await canvasPixel(page, 1, 0.5, 0.02), WHITE)).toBe(true);
  const layers = await page.evaluate(() => {
    const pageBox = document.querySelector("#pdf-container .page").getBoundingClientRect();
    const text = document.querySelector("#pdf-container .page .textLayer");
    const spans = [...text.querySelectorAll("span")].filter((span) => span.textContent.trim() !== "");
    const inside = spans.every((span) => {
      const rect = span.getBoundingClientRect();
      return (
        rect.left >= pageBox.left - 1 &&
        rect.right <= pageBox.right + 1 &&
        rect.top >= pageBox.top - 1 &&
        rect.bottom <= pageBox.bottom + 1
      );
    });
    // Turned text runs downwards: a span is taller than it is wide.
    const heading = spans.find((span) => span.textContent === "Rotated page").getBoundingClientRect();
    return { rotation: text.dataset.mainRotation, inside, upright: heading.height > heading.width };
  });
  expect(layers).toEqual({ rotation: "90", inside: true, upright: true });
  expect(pageProblems).toEqual([]);
});

test("a text field is a live widget drawn once, and typing reaches the document's form layer", async ({
  page,
  pageProblems,
}) => {
  await chooseFiles(page, [fixture("form-text-field.pdf")]);
  await waitForPages(page, 1);
  const field = page.locator(`#pdf-container .annotationLayer input[name="${FORM_FIELD.name}"]`);
  await expect(field).toHaveValue(FORM_FIELD.value);
  // The widget shows the value; the bitmap under it stays blank.
  expect(await darkPixels(page, 1, letterFractions(FORM_FIELD, 2))).toBe(0);

  await field.fill("Ada Lovelace");
  await field.press("Tab");
  const saved = await page.evaluate(async () => {
    const bytes = await window.currentPdf.saveDocument();
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
  const json = JSON.parse(
    execFileSync("qpdf", ["--json=2", "--json-key=acroform", writeScratch("typed.pdf", saved)], { encoding: "utf8" }),
  );
  expect(json.acroform.fields.find((entry) => entry.fullname === FORM_FIELD.name).value).toBe("u:Ada Lovelace");
  expect(pageProblems).toEqual([]);
});

test("a stamp annotation is drawn on the page", async ({ page, pageProblems }) => {
  await chooseFiles(page, [fixture("annotations.pdf")]);
  await waitForPages(page, 1);
  const area = letterFractions(STAMP);
  expect(near(await canvasPixel(page, 1, area.left + 0.01, (area.top + area.bottom) / 2), RED)).toBe(true);
  expect(near(await canvasPixel(page, 1, area.right - 0.01, area.bottom - 0.005), RED)).toBe(true);
  expect(pageProblems).toEqual([]);
});

test("an external link opens outside the editor and the editor stays", async ({ page, context, pageProblems }) => {
  await context.route("https://example.com/**", (route) =>
    route.fulfill({ contentType: "text/html", body: "<p>outside</p>" }),
  );
  await chooseFiles(page, [fixture("annotations.pdf")]);
  await waitForPages(page, 1);
  const link = page.locator(`#pdf-container .annotationLayer a[href="${LINK.url}"]`);
  await expect(link).toHaveAttribute("target", "_blank");
  await expect(link).toHaveAttribute("rel", "noopener noreferrer nofollow");
  const editorUrl = page.url();
  const [popup] = await Promise.all([page.waitForEvent("popup"), link.click()]);
  await popup.waitForURL(LINK.url);
  expect(page.url()).toBe(editorUrl);
  expect(await page.locator("#pdf-container .page").count()).toBe(1);
  expect(pageProblems).toEqual([]);
});

test.describe("the shared rendering worker", () => {
  test.beforeEach(async ({ page }) => {
    await page.addInitScript(() => {
      window.__workersMade = [];
      const NativeWorker = window.Worker;
      window.Worker = class extends NativeWorker {
        constructor(url, options) {
          super(url, options);
          window.__workersMade.push({ url: String(url), type: options?.type ?? "classic" });
        }
      };
    });
    await openEditor(page);
  });

  test("one module worker serves every document and fetches the library's resources", async ({
    page,
    pageProblems,
  }) => {
    await chooseFiles(page, [fixture("resource-fonts.pdf")]);
    await waitForPages(page, 1);
    const text = (await pageBoxes(page))[0].text;
    expect(text).toContain("あいう");
    await page.click("#new-file-btn");
    await chooseFiles(page, [fixture("text-2-pages.pdf")]);
    await waitForPages(page, 2);
    // The redaction worker is warmed up once the first document has loaded,
    // and each open checks the file's streams in a classic decryption
    // worker; every other worker must be the one rendering worker.
    const ENGINE_WORKERS = ["/redaction-worker.js?", "/decryption-worker.js?"];
    const state = await page.evaluate((engines) => {
      const made = window.__workersMade;
      return {
        workers: made.filter((worker) => !engines.some((path) => worker.url.startsWith(path))),
        checkers: [...new Set(made.filter((worker) => worker.url.startsWith(engines[1])).map((w) => w.type))],
        shared: window.currentPdf._transport.messageHandler.comObj === window.pdfjsLib.GlobalWorkerOptions.workerPort,
      };
    }, ENGINE_WORKERS);
    expect(state).toEqual({
      workers: [{ url: "/pdf.worker.mjs?v=2", type: "module" }],
      checkers: ["classic"],
      shared: true,
    });
    // The Japanese font is not embedded on purpose; the library says it drew it with a substitute.
    const substitute = /Cannot load system font: KozMinPr6N-Regular/;
    expect(pageProblems.filter((problem) => !substitute.test(problem))).toEqual([]);
  });
});
