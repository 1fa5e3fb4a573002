// A filled-in form through the real export, judged by poppler, mutool and
// qpdf: values typed into the document's own widgets in five scripts, a
// ticked box, a radio choice and a list choice are unsaved work that takes
// no undo step; after export every reader shows each value (poppler's text
// and render agree with mutool's), /NeedAppearances is there only when the
// opened form had it, every /DA names a font of /DR, the size and colour
// of each /DA stay, and /AS agrees with /V. A character no face has is
// left out of the drawing, and the export says so; undo and New leave a
// typed value to the user.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { test, expect } from "./support/fixtures.mjs";
import { exportToFile, openDocument, run } from "./compose-helpers.mjs";
import { writeScratch } from "../node/export/support.mjs";
import { SCRIPTS } from "../fixtures/forms/make-form-fixtures.mjs";

test.describe.configure({ timeout: 120_000 });

const FORMS = join(fileURLToPath(new URL(".", import.meta.url)), "../fixtures/forms");
const PAGE_HEIGHT = 792;
const INK = 128;
// Inside a field's border.
const INSET = 3;

const widget = (page, selector) => page.locator(`.annotationLayer ${selector}`);

// Types every text value, ticks the box, picks a radio button and a list entry.
async function fillForm(page, values = Object.fromEntries(SCRIPTS.text.map(({ name, value }) => [name, value]))) {
  for (const [name, value] of Object.entries(values)) await widget(page, `input[name="${name}"]`).fill(value);
  await widget(page, `input[type="checkbox"][name="${SCRIPTS.check.name}"]`).check();
  const pick = SCRIPTS.radio.options.indexOf(SCRIPTS.radio.pick);
  await widget(page, `input[type="radio"][name="${SCRIPTS.radio.name}"]`).nth(pick).check();
  await widget(page, `select[name="${SCRIPTS.list.name}"]`).selectOption({ label: SCRIPTS.list.pick });
}

// The objects of `path` as qpdf reads them, with a resolver of references.
function qpdfObjects(path) {
  const [, objects] = JSON.parse(run("qpdf", ["--json=2", "--json-key=qpdf", path])).qpdf;
  const value = (entry) => entry?.value ?? entry?.stream?.dict;
  const resolve = (item) => (typeof item === "string" && / R$/.test(item) ? value(objects[`obj:${item}`]) : item);
  const root = resolve(value(objects.trailer)["/Root"]);
  return { objects, resolve, acroForm: resolve(root["/AcroForm"]) };
}

const daFont = (da) => [...String(da).matchAll(/\/([^\s/]+)\s+[-\d.]+\s+Tf/g)].pop()?.[1] ?? null;
const text = (item) => (typeof item === "string" ? item.replace(/^u:/, "") : item);

// Every field and widget of the form: {name, dict, parent, kind} with
// inherited /FT, walking /Fields and /Kids.
function formNodes({ resolve, acroForm }) {
  const nodes = [];
  const walk = (ref, parent, inheritedType, prefix) => {
    const dict = resolve(ref);
    const type = dict["/FT"] ?? inheritedType;
    const name = dict["/T"] ? [prefix, text(dict["/T"])].filter(Boolean).join(".") : prefix;
    nodes.push({ name, dict, parent, type });
    for (const kid of dict["/Kids"] ?? []) walk(kid, dict, type, name);
  };
  for (const field of acroForm["/Fields"]) walk(field, null, undefined, "");
  return nodes;
}

// What a reader finds wrong with the form's dictionaries.
function formProblems(path) {
  const parsed = qpdfObjects(path);
  const fonts = parsed.resolve(parsed.resolve(parsed.acroForm["/DR"])?.["/Font"]) ?? {};
  const problems = [];
  const nodes = formNodes(parsed);
  for (const { name, dict } of nodes) {
    const font = dict["/DA"] === undefined ? undefined : daFont(text(dict["/DA"]));
    if (font !== undefined && !(font && fonts[`/${font}`])) problems.push(`${name}: /DA font ${font} is not in /DR`);
  }
  for (const { name, dict, parent, type } of nodes.filter((node) => node.type === "/Btn" && node.dict["/Subtype"])) {
    const field = dict["/T"] ? dict : parent;
    if (dict !== field && dict["/V"] !== undefined && dict["/V"] !== field["/V"])
      problems.push(`${name}: a widget holds /V ${dict["/V"]} against its field's ${field["/V"]}`);
    const on = Object.keys(parsed.resolve(parsed.resolve(dict["/AP"])?.["/N"]) ?? {}).find((key) => key !== "/Off");
    const shown = (field["/V"] ?? "/Off") === on ? on : "/Off";
    if (dict["/AS"] !== shown) problems.push(`${name} (${type}): /AS ${dict["/AS"]} with /V ${field["/V"]}`);
  }
  return problems;
}

function ppm(bytes) {
  const header = bytes
    .subarray(0, 64)
    .toString("latin1")
    .match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  return { width: Number(header[1]), height: Number(header[2]), offset: header[0].length, bytes };
}

// Page 1 rendered at 72 dpi by poppler and by mutool, with what poppler said.
function renders(path) {
  const prefix = writeScratch(Buffer.alloc(0), "render");
  const poppler = spawnSync("pdftoppm", ["-r", "72", "-f", "1", "-l", "1", "-singlefile", path, prefix], {
    encoding: "utf8",
  });
  if (poppler.status !== 0) throw new Error(poppler.stderr);
  run("mutool", ["draw", "-q", "-r", "72", "-o", `${prefix}-mutool.ppm`, path, "1"]);
  return {
    poppler: ppm(readFileSync(`${prefix}.ppm`)),
    mutool: ppm(readFileSync(`${prefix}-mutool.ppm`)),
    said: poppler.stderr,
  };
}

// The dark pixels inside a rectangle [x, y, width, height] (points, origin bottom left).
function ink(image, [x, y, width, height]) {
  let count = 0;
  const top = PAGE_HEIGHT - y - height;
  for (let row = Math.ceil(top + INSET); row < top + height - INSET; row++) {
    for (let column = Math.ceil(x + INSET); column < x + width - INSET; column++) {
      const at = image.offset + (row * image.width + column) * 3;
      const light = (image.bytes[at] + image.bytes[at + 1] + image.bytes[at + 2]) / 3;
      if (light < INK) count += 1;
    }
  }
  return count;
}

// The text pdftotext finds inside a field's rectangle.
function textIn(path, [x, y, width, height]) {
  const box = [x, PAGE_HEIGHT - y - height, width, height].map((value) => String(Math.round(value)));
  const [bx, by, bw, bh] = box;
  return run("pdftotext", ["-r", "72", "-x", bx, "-y", by, "-W", bw, "-H", bh, "-raw", path, "-"]).trim();
}

test("a filled-in form is unsaved work out of undo, and every reader shows its values after export", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, join(FORMS, "scripts-form.pdf"), 1);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(false);
  await fillForm(page);
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(true);
  await expect(page.locator("#undo-btn")).toBeDisabled();

  const path = await exportToFile(page, "scripts-form-filled.pdf");
  expect(run("qpdf", ["--check", path])).toContain("No syntax or stream encoding errors");
  const { poppler, mutool, said } = renders(path);
  expect(said, "poppler finds every font it is told to use").not.toMatch(/Unknown font tag|couldn't find a font/i);
  for (const { name, rect, value, comb } of SCRIPTS.text) {
    const found = textIn(path, rect);
    expect(comb ? found.replace(/\s+/g, "") : found, `pdftotext reads ${name}`).toBe(value);
    const [popplerInk, mutoolInk] = [ink(poppler, rect), ink(mutool, rect)];
    expect(popplerInk, `poppler draws ${name}`).toBeGreaterThan(20);
    expect(Math.abs(popplerInk - mutoolInk) / mutoolInk, `poppler and mutool draw ${name} alike`).toBeLessThan(0.35);
  }
  // The ticked box and the chosen radio button are drawn by both readers.
  const [rx, ry, rw, rh] = SCRIPTS.radio.rects;
  const chosen = [rx + SCRIPTS.radio.options.indexOf(SCRIPTS.radio.pick) * SCRIPTS.radio.step, ry, rw, rh];
  const unchosen = [rx, ry, rw, rh];
  for (const image of [poppler, mutool]) {
    expect(ink(image, SCRIPTS.check.rect)).toBeGreaterThan(4);
    expect(ink(image, chosen)).toBeGreaterThan(ink(image, unchosen));
  }
  expect(textIn(path, SCRIPTS.list.rect)).toContain(SCRIPTS.list.pick);

  const parsed = qpdfObjects(path);
  expect(parsed.acroForm["/NeedAppearances"]).toBeUndefined();
  expect(formProblems(path)).toEqual([]);
  // The /DA keeps its size and colour; the check box keeps ZapfDingbats.
  const fields = formNodes(parsed).filter(({ dict }) => dict["/T"] !== undefined);
  const das = Object.fromEntries(fields.map(({ name, dict }) => [name, text(dict["/DA"])]));
  expect(das.polish).toMatch(/^\/\S+ 14 Tf 0 0 0\.6 rg$/);
  expect(das.times).toBe("/TiRo 12 Tf 0 g");
  expect(das.latin).toBe("/Helv 0 Tf 0 g");
  expect(das.agree).toBe("/ZaDb 0 Tf 0 g");
  const comb = fields.find(({ name }) => name === "code").dict;
  expect([comb["/MaxLen"], comb["/Q"], (comb["/Ff"] & (1 << 24)) !== 0]).toEqual([6, 1, true]);
  const values = Object.fromEntries(fields.map(({ name, dict }) => [name, dict["/V"]]));
  // pdf-lib names a radio group's on states by the index of their /Opt entry.
  expect([values.agree, values.choice]).toEqual(["/Yes", `/${SCRIPTS.radio.options.indexOf(SCRIPTS.radio.pick)}`]);
  expect(pageProblems).toEqual([]);
});

test("a form that asked readers to draw it keeps asking; a character no face has is left out, and said", async ({
  page,
}) => {
  await openDocument(page, join(FORMS, "scripts-form-need-appearances.pdf"), 1);
  await widget(page, 'input[name="latin"]').fill("Stamp 𓀀 kept");
  const path = await exportToFile(page, "need-appearances.pdf");
  expect(qpdfObjects(path).acroForm["/NeedAppearances"]).toBe(true);
  expect(textIn(path, SCRIPTS.text[0].rect)).toMatch(/^Stamp\s+kept$/);
  await expect(page.locator(".toast.warning .toast-body")).toHaveText(
    'No font of this editor has every character of these form fields, so they are shown without them: "latin" without 𓀀. The fields keep their whole values.',
  );
  const latin = formNodes(qpdfObjects(path)).find(({ name }) => name === "latin").dict;
  expect(text(latin["/V"])).toBe("Stamp 𓀀 kept");

  // Undoing every step leaves the typed value, still unsaved; New asks first.
  await page.evaluate(() => window.saveUndoState());
  await page.click("#undo-btn");
  await expect(page.locator("#undo-btn")).toBeDisabled();
  expect(await page.evaluate(() => window.hasUnsavedChanges)).toBe(true);
  const asked = [];
  page.once("dialog", (dialog) => {
    asked.push(dialog.message());
    dialog.dismiss();
  });
  await page.click("#new-file-btn");
  expect(asked).toEqual(["You have unsaved changes. Are you sure you want to start a new file?"]);
  await expect(widget(page, 'input[name="latin"]')).toHaveValue("Stamp 𓀀 kept");
});
