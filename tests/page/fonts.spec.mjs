// The font registry in Chromium: faces declared at idle, fetched from
// /fonts/ only when asked for, accepted by the browser's font sanitiser, the
// font menus, the chrome's Montserrat and the files the export fetches.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { FONT_MENU_OPTIONS, manifestFaces } from "../../public/js/fonts/manifest.js";

const FACE_COUNT = manifestFaces().length;
const FAMILY_FILE = /\/fonts\/[a-z]+\/(regular|bold|italic|bolditalic)\.(ttf|otf)$/;

async function openWithFaces(page) {
  await openEditor(page);
  await page.waitForFunction(
    (count) => document.getElementById("dynamic-fonts").sheet.cssRules.length === count,
    FACE_COUNT,
  );
}

function fontRequests(page) {
  const urls = [];
  page.on("request", (request) => {
    if (FAMILY_FILE.test(new URL(request.url()).pathname)) urls.push(new URL(request.url()).pathname);
  });
  return urls;
}

test("declares every face at idle and fetches a file only when a face is loaded", async ({ page, pageProblems }) => {
  const requested = fontRequests(page);
  await openWithFaces(page);
  await page.waitForLoadState("networkidle");
  expect(requested).toEqual([]);

  const name = await page.evaluate(() => window.loadFontFace("Arial", "bold"));
  expect(name).toBe("arial-bold");
  expect(requested).toEqual(["/fonts/arial/bold.ttf"]);
  const state = await page.evaluate(() => ({
    status: [...document.fonts].find((face) => face.family === "arial-bold")?.status,
    checked: document.fonts.check('16px "arial-bold"'),
  }));
  expect(state).toEqual({ status: "loaded", checked: true });
  expect(pageProblems).toEqual([]);
});

test("the loaded faces draw with their own metrics", async ({ page, pageProblems }) => {
  await openWithFaces(page);
  const widths = await page.evaluate(async () => {
    const { loadFontFace, measureTextMetrics } = await import("/js/fonts/index.js");
    const sample = "Quillspan typesetting 0123456789";
    const result = {};
    for (const [family, variant] of [
      ["arial", "regular"],
      ["arial", "bold"],
      ["courier", "regular"],
    ]) {
      const face = await loadFontFace(family, variant);
      result[face] = measureTextMetrics(sample, `"${face}"`, 20).width;
    }
    result.empty = measureTextMetrics("", '"arial-regular"', 20).width;
    return result;
  });
  // Liberation Mono advances 1229/2048 em a character: 32 characters at 20 px.
  expect(widths["courier-regular"]).toBe(Math.ceil((32 * 20 * 1229) / 2048) + 10);
  expect(widths["arial-bold"]).toBeGreaterThan(widths["arial-regular"]);
  expect(widths["arial-regular"]).not.toBe(widths["courier-regular"]);
  expect(widths.empty).toBe(10);
  expect(pageProblems).toEqual([]);
});

test("every face of the manifest passes the browser's font checks", async ({ page, pageProblems }) => {
  // Fetches and sanitises some 15 MB of fonts: allow for a busy machine.
  test.setTimeout(90_000);
  await openWithFaces(page);
  const statuses = await page.evaluate(async () => {
    const { preloadFontVariants, FONT_MANIFEST } = await import("/js/fonts/index.js");
    await Promise.all(Object.keys(FONT_MANIFEST).map((family) => preloadFontVariants(family)));
    const ours = new Set(
      Object.entries(FONT_MANIFEST).flatMap(([family, styles]) =>
        Object.keys(styles).map((style) => `${family}-${style}`),
      ),
    );
    return [...document.fonts].filter((face) => ours.has(face.family)).map((face) => `${face.family} ${face.status}`);
  });
  expect(statuses).toHaveLength(FACE_COUNT);
  expect(statuses.filter((entry) => !entry.endsWith(" loaded"))).toEqual([]);
  expect(pageProblems).toEqual([]);
});

test("unknown families and missing styles fall back to helvetica regular", async ({ page, pageProblems }) => {
  await openWithFaces(page);
  const names = await page.evaluate(() =>
    Promise.all([
      window.loadFontFace("dejavusans", "italic"),
      window.loadFontFace("../../index.html?", "regular"),
      window.loadFontFace("helvetica", "semibold"),
    ]),
  );
  expect(names).toEqual(["helvetica-regular", "helvetica-regular", "helvetica-regular"]);
  expect(pageProblems).toEqual([]);
});

test("fills the font menus with Helvetica first", async ({ page }) => {
  await openEditor(page);
  const menus = await page.evaluate(() =>
    ["font-family-select", "table-font-family"].map((id) => {
      const select = document.getElementById(id);
      return { value: select.value, options: [...select.options].map((option) => [option.value, option.textContent]) };
    }),
  );
  expect(menus).toEqual([
    { value: "helvetica", options: FONT_MENU_OPTIONS },
    { value: "helvetica", options: FONT_MENU_OPTIONS.slice(0, 10) },
  ]);
});

test("the chrome's Montserrat faces load", async ({ page, pageProblems }) => {
  await openEditor(page);
  const loaded = await page.evaluate(async () => {
    const faces = [
      ...(await document.fonts.load('16px "Montserrat"')),
      ...(await document.fonts.load('16px "MontserratBold"')),
    ];
    return faces.map((face) => `${face.family} ${face.status}`);
  });
  expect(loaded).toEqual(["Montserrat loaded", "MontserratBold loaded"]);
  expect(pageProblems).toEqual([]);
});

test("serves the script faces and the upper-case Arial files as TrueType fonts", async ({ page, request }) => {
  await openEditor(page);
  const paths = [
    ...["JP", "SC", "KR", "Arabic", "Devanagari", "Hebrew", "Thai"].flatMap((script) => [
      `/fonts/NotoSans${script}-Regular.ttf`,
      `/fonts/NotoSans${script}-Bold.ttf`,
    ]),
    "/fonts/ARIAL.TTF",
    "/fonts/ARIALBD.TTF",
    "/fonts/ARIALI.TTF",
    "/fonts/ARIALBI.TTF",
  ];
  for (const path of paths) {
    const response = await request.get(path);
    expect(response.status(), path).toBe(200);
    expect(response.headers()["x-quillspan-fallback"], path).toBeUndefined();
    expect((await response.body()).subarray(0, 4).toString("hex"), path).toBe("00010000");
  }
});
