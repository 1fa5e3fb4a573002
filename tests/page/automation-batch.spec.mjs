// Batch generation in Chromium: a workflow set on the window runs through
// `generateBatchPDFs`; the outputs are read back with qpdf, pdftotext and
// mutool, and the editor is compared before and after the run.
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { waitUntilQuiet } from "./support/quiet.mjs";
import {
  downloadExport,
  expectDownloadIdle,
  openDocument,
  qpdfCheck,
  qpdfFieldValues,
  run,
} from "./export-helpers.mjs";
import { fixture, recordDialogs } from "./open-helpers.mjs";
import { sheetsPath } from "./pages-helpers.mjs";
import {
  expectRunFinished,
  runBatch,
  setWorkflow,
  typeTextBox,
  unzip,
  variables,
} from "./automation-batch-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const scratch = mkdtempSync(join(tmpdir(), "quillspan-batch-"));
// pdftotext writes UTF-8; `run` reads Latin-1.
const text = (path, ...args) => Buffer.from(run("pdftotext", [...args, path, "-"]), "latin1").toString("utf8");

test("rows A, A, B, a give unique names in generated_pdfs.zip, each file its own row's text", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  const id = await typeTextBox(page, "Invoice for {{name}}");
  const { step, csv } = variables(["name"], [{ name: "A" }, { name: "A" }, { name: "B" }, { name: "a" }]);
  await setWorkflow(page, {
    steps: [step, { id: "step_text", type: "add-text", config: { text: "" }, elementIds: [id] }],
    csv,
    pattern: "invoice_{{name}}.pdf",
  });
  const before = await page.evaluate(() =>
    JSON.stringify([...window.annotations].map(([key, list]) => [key, list.map(({ textarea, ...data }) => data)])),
  );
  const { result, path, suggested } = await runBatch(page, scratch);
  expect(result).toBe(true);
  expect(suggested).toBe("generated_pdfs.zip");
  const { folder, files } = await unzip(path);
  expect(files).toEqual(["invoice_A.pdf", "invoice_A_2.pdf", "invoice_B.pdf", "invoice_a_3.pdf"]);
  const expected = ["A", "A", "B", "a"];
  for (const [index, name] of files.entries()) {
    const file = join(folder, name);
    const check = qpdfCheck(file);
    expect(check.status, check.stdout + check.stderr).toBe(0);
    const first = text(file, "-f", "1", "-l", "1");
    expect(first).toContain(`Invoice for ${expected[index]}`);
    expect(first).not.toContain("{{name}}");
  }
  await expectRunFinished(page);
  // The editor shows its text box with its reference again, bound to its record.
  const after = await page.evaluate(() =>
    JSON.stringify([...window.annotations].map(([key, list]) => [key, list.map(({ textarea, ...data }) => data)])),
  );
  expect(after).toBe(before);
  await expect(page.locator(".annotation-text")).toHaveValue("Invoice for {{name}}");
  expect(pageProblems).toEqual([]);
});

test("one row still gives generated_pdfs.zip; no rows give one PDF named without the row token", async ({ page }) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  const id = await typeTextBox(page, "Hello {{who}}");
  const { step, csv } = variables(["who"], [{ who: "World" }]);
  await setWorkflow(page, { steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }], csv });
  const single = await runBatch(page, scratch);
  expect(single.suggested).toBe("generated_pdfs.zip");
  // One row names its file without the row token: the default pattern gives "output_.pdf".
  expect((await unzip(single.path)).files).toEqual(["output_.pdf"]);

  await setWorkflow(page, {
    steps: [{ id: "step_text", type: "add-text", config: {}, elementIds: [id] }],
    pattern: "report_{{row}}",
  });
  const none = await runBatch(page, scratch);
  expect(none.suggested).toBe("report.pdf");
  expect(text(none.path, "-f", "1", "-l", "1")).toContain("Hello {{who}}");
});

test("a workflow with mistakes is refused with the validation alert and starts no download", async ({ page }) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  await setWorkflow(page, {
    steps: [
      { id: "s1", type: "add-variables", config: { csvData: "" } },
      {
        id: "s2",
        type: "search-replace",
        config: { search: "", replace: "", caseSensitive: false, replaceMode: "all" },
      },
      { id: "s3", type: "rotate-pages", config: { degrees: 45, pages: "all" } },
      { id: "s4", type: "compress", config: { level: "medium" } },
      { id: "s5", type: "compress", config: { level: "low" } },
      { id: "s6", type: "split", config: { method: "single", interval: 1, ranges: "" } },
      { id: "s7", type: "add-watermark", config: { text: "", pages: "9" } },
    ],
  });
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.generateBatchPDFs())).toBe(false);
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0].split("\n")).toEqual([
    "Fix these issues before generating:",
    "Step 1 (Variables): CSV data required",
    "Step 2 (Find & Replace): Find text required",
    "Step 3 (Rotate Pages): Rotation must be 90, 180, or 270",
    "Step 7 (Add Watermark): Invalid page(s): 9",
    "Step 7 (Add Watermark): Watermark text required",
    "Step 5 (Compress): Only one Compress step can run without conditions",
    "Step 6 (Split PDF): Split PDF must be the last step in the workflow",
  ]);
  await waitUntilQuiet(page, async () => ({
    downloads,
    busy: await page.evaluate(() => window.isGeneratingBatch === true),
  }));
  expect(downloads).toBe(0);
  expect(await page.evaluate(() => window.isGeneratingBatch)).toBe(false);
});

test("50 merged rows of a one-page template give 50 pages, row k on page k", async ({ page }) => {
  await openDocument(page, await sheetsPath(1), 1);
  const id = await typeTextBox(page, "Row {{n}} of the batch");
  const rows = Array.from({ length: 50 }, (_, index) => ({ n: String(index + 1) }));
  const { step, csv } = variables(["n"], rows);
  await setWorkflow(page, {
    steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }],
    csv,
    mode: "combined",
  });
  const { result, path, suggested } = await runBatch(page, scratch, { timeout: 120_000 });
  expect(result).toBe(true);
  expect(suggested).toBe("combined_output.pdf");
  expect(qpdfCheck(path).status).toBe(0);
  const pages = text(path).split("\f");
  expect(pages.filter((content) => content.trim() !== "")).toHaveLength(50);
  for (let k = 1; k <= 50; k += 1) {
    expect(pages[k - 1]).toContain(`Row ${k} of the batch`);
    expect(pages[k - 1]).not.toContain(`Row ${k + 1} of`);
  }
});

test("a password column protects each row with its own password; an empty value stops the run with no download", async ({
  page,
}) => {
  await openDocument(page, await sheetsPath(1), 1);
  const id = await typeTextBox(page, "For {{name}}");
  const rows = [
    { name: "Ada", pw: "alpha-1" },
    { name: "Bo", pw: "beta-2" },
  ];
  const { step, csv } = variables(["name", "pw"], rows);
  const password = { id: "step_pw", type: "password", config: { password: "{{pw}}" } };
  await setWorkflow(page, {
    steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }, password],
    csv,
    pattern: "{{name}}.pdf",
  });
  const { path } = await runBatch(page, scratch);
  const { folder, files } = await unzip(path);
  expect(files).toEqual(["Ada.pdf", "Bo.pdf"]);
  for (const [index, name] of files.entries()) {
    const file = join(folder, name);
    expect(qpdfCheck(file).status).not.toBe(0);
    const check = qpdfCheck(file, rows[index].pw);
    expect(check.status, check.stdout + check.stderr).toBe(0);
    expect(qpdfCheck(file, rows[1 - index].pw).status).not.toBe(0);
    expect(run("pdftotext", ["-upw", rows[index].pw, file, "-"])).toContain(`For ${rows[index].name}`);
  }

  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  const withGap = variables(
    ["name", "pw"],
    [
      { name: "Ada", pw: "alpha-1" },
      { name: "Bo", pw: "" },
    ],
  );
  await setWorkflow(page, {
    steps: [withGap.step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }, password],
    csv: withGap.csv,
  });
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.generateBatchPDFs())).toBe(false);
  await expect.poll(() => dialogs.length).toBe(1);
  expect(dialogs[0]).toBe(
    "Error: The Password step produced an empty or unresolved password for this CSV row. Fill in the CSV value or the password and try again.",
  );
  await waitUntilQuiet(page, async () => ({
    downloads,
    busy: await page.evaluate(() => window.isGeneratingBatch === true),
  }));
  expect(downloads).toBe(0);
  await expectRunFinished(page);
});

test("refused before row 1, with no download: merged rows with different passwords, more rows than one ZIP holds", async ({
  page,
}) => {
  await openDocument(page, await sheetsPath(1), 1);
  const id = await typeTextBox(page, "For {{name}}");
  const text = { id: "step_text", type: "add-text", config: {}, elementIds: [id] };
  const password = { id: "step_pw", type: "password", config: { password: "{{pw}}" } };
  const dialogs = recordDialogs(page);
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  const passwords = variables(
    ["name", "pw"],
    [
      { name: "Ada", pw: "alpha-1" },
      { name: "Bo", pw: "beta-2" },
    ],
  );
  // [workflow, rows added on the page, message]
  const cases = [
    [
      { steps: [passwords.step, text, password], csv: passwords.csv, mode: "combined" },
      0,
      "Error: Merged output has one password, but the rows give different passwords. Use separate output or one password for every row.",
    ],
    [
      { steps: [variables(["name"], []).step, text], csv: { headers: ["name"], rows: [] } },
      65_536,
      "Error: The archive would hold 65536 files; at most 65535 fit in one ZIP file.",
    ],
  ];
  for (const [workflow, extraRows, message] of cases) {
    await setWorkflow(page, workflow);
    const outcome = await page.evaluate(async (count) => {
      for (let index = 0; index < count; index += 1)
        window.automationCSVData.rows.push(Object.assign(Object.create(null), { name: `n${index}` }));
      // Row 1 would show the overlay and build a document; neither may happen.
      let overlays = 0;
      const observer = new MutationObserver(() => {
        if (document.getElementById("template-progress-overlay")) overlays += 1;
      });
      observer.observe(document.body, { childList: true });
      const result = await window.__QUILLSPAN_TEST__.generateBatchPDFs();
      observer.disconnect();
      return { result, overlays };
    }, extraRows);
    expect(outcome, message).toEqual({ result: false, overlays: 0 });
    await expect.poll(() => dialogs.at(-1)).toBe(message);
    await expectRunFinished(page);
  }
  await waitUntilQuiet(page, async () => ({
    downloads,
    busy: await page.evaluate(() => window.isGeneratingBatch === true),
  }));
  expect(dialogs).toHaveLength(cases.length);
  expect(downloads).toBe(0);
});

test("while rows are built the editor is inert, blurred and deaf to keys; afterwards it is as before", async ({
  page,
}) => {
  await openDocument(page, await sheetsPath(1), 1);
  const id = await typeTextBox(page, "For {{name}}");
  const { step, csv } = variables(["name"], [{ name: "Ada" }, { name: "Bo" }]);
  await setWorkflow(page, { steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }], csv });
  const seen = await page.evaluate(
    async (parts) => {
      const look = () => {
        const probe = new KeyboardEvent("keydown", { key: "z", ctrlKey: true, bubbles: true, cancelable: true });
        let heard = false;
        const listen = () => {
          heard = true;
        };
        document.addEventListener("keydown", listen);
        document.body.dispatchEvent(probe);
        document.removeEventListener("keydown", listen);
        return {
          inert: parts.map((selector) => document.querySelector(selector)?.inert ?? null),
          focused: document.activeElement === document.body,
          heard,
        };
      };
      document.querySelector(".annotation-text").focus();
      // The page changes row by row (the pages rebuilt, the progress told): the lock is looked at on every change while the run lasts.
      const during = [];
      const observer = new MutationObserver(() => {
        if (window.isGeneratingBatch) during.push(look());
      });
      observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      const result = await window.__QUILLSPAN_TEST__.generateBatchPDFs();
      observer.disconnect();
      return { result, during, after: look() };
    },
    [".toolbar", ".container", "#template-sidebar"],
  );
  expect(seen.result).toBe(true);
  expect(seen.during.length).toBeGreaterThanOrEqual(2);
  for (const look of seen.during) expect(look).toEqual({ inert: [true, true, true], focused: true, heard: false });
  expect(seen.after).toMatchObject({ inert: [false, false, false], heard: true });
});

// Everything a run must leave as it was: the nine maps (without their
// nodes), every text box's shown text, the edited spans, the find bar, the
// unsaved-changes flag and the watermark, page-number and rotation settings.
function editorState(page) {
  return page.evaluate(() => {
    const names = [
      "annotations",
      "inputBoxes",
      "signatures",
      "images",
      "blackBoxes",
      "highlights",
      "tables",
      "shapes",
      "comments",
    ];
    const maps = Object.fromEntries(
      names.map((name) => [
        name,
        JSON.stringify([...window[name]].map(([key, list]) => [key, list.map(({ textarea, ...data }) => data)])),
      ]),
    );
    const boxes = [...document.querySelectorAll("#pdf-container .annotation-text")].map((node) => node.value).sort();
    const editedSpans = [...window.whitedOutSpans.values()].reduce((sum, list) => sum + list.length, 0);
    const markedSpans = document.querySelectorAll('#pdf-container .textLayer [data-edited="true"]').length;
    const find = window.__QUILLSPAN_TEST__.captureSearchReplaceState();
    return {
      maps,
      boxes,
      editedSpans,
      markedSpans,
      unsaved: window.hasUnsavedChanges,
      find: { ...find, searchResults: find.searchResults.length },
      counter: document.getElementById("search-results-count")?.textContent ?? "",
      watermark: { ...window.watermarkSettings },
      pageNumbers: { ...window.pageNumberSettings },
      rotations: JSON.stringify([...window.pageRotations]),
    };
  });
}

test("after a run with conditions, placeholders, replace, watermark and rotate, with Ctrl+Z pressed mid-run, the editor is as before", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  const typed = await typeTextBox(page, "Dear {{name}}");
  const { step, csv } = variables(
    ["name", "city"],
    [
      { name: "Ada", city: "Oslo" },
      { name: "Bo", city: "Rome" },
      { name: "Cy", city: "Lima" },
    ],
  );
  const condition = {
    enabled: true,
    field: "csv",
    column: "city",
    operator: "equals",
    value: "Rome",
    unit: "kb",
    caseSensitive: false,
  };
  await setWorkflow(page, {
    steps: [
      step,
      { id: "step_text", type: "add-text", config: {}, elementIds: [typed] },
      {
        id: "step_var",
        type: "add-text",
        config: { page: 1, x: 100, y: 300, isVariable: true, variableName: "city", text: "" },
      },
      { id: "step_cond", type: "add-text", config: { page: 2, x: 100, y: 100, text: "Only in Rome", condition } },
      {
        id: "step_find",
        type: "search-replace",
        config: { search: "lazy dog", replace: "sleepy {{name}}", caseSensitive: false, replaceMode: "all" },
      },
      {
        id: "step_wm",
        type: "add-watermark",
        config: { text: "COPY {{name}}", opacity: 0.3, fontSize: 48, color: "#888888", rotation: -45, pages: "all" },
      },
      { id: "step_rot", type: "rotate-pages", config: { degrees: 90, pages: "2" } },
    ],
    csv,
    pattern: "letter_{{name}}.pdf",
  });
  await page.evaluate(() => {
    // Until the variables module is on the page: placeholders show their references.
    window.__QUILLSPAN_TEST__.updateAllPlaceholders ??= () => {
      for (const node of document.querySelectorAll("#pdf-container .variable-placeholder")) {
        const step = window.automationWorkflow.find((candidate) =>
          candidate.elementIds.includes(node.dataset.elementId),
        );
        const shown = `{{${step?.config.variableName ?? node.dataset.columnName}}}`;
        node.value = shown;
        for (const list of window.annotations.values())
          for (const record of list) if (record.id === node.dataset.elementId) record.text = shown;
      }
    };
    const box = (n) => document.querySelector(`#pdf-container .page[data-original-page="${n}"]`);
    window.__QUILLSPAN_TEST__.handlePlacement("step_var", "add-text", 1, 100, 300, box(1));
    window.__QUILLSPAN_TEST__.handlePlacement("step_cond", "add-text", 2, 100, 100, box(2));
    window.__QUILLSPAN_TEST__.updateAllPlaceholders();
  });
  // The find bar holds a search of its own that the run must give back.
  await page.keyboard.press("Control+f");
  await page.fill("#search-input", "quick");
  await expect(page.locator("#search-results-count")).not.toHaveText("");
  const { path: downloadBefore } = await downloadExport(page, "before.pdf");
  await expectDownloadIdle(page);
  const before = await editorState(page);
  expect(before.boxes).toEqual(["Dear {{name}}", "Only in Rome", "{{city}}"]);
  expect(before.find.searchResults).toBe(3);

  const downloadPromise = page.waitForEvent("download", { timeout: 60_000 });
  const running = page.evaluate(() => window.__QUILLSPAN_TEST__.generateBatchPDFs());
  await expect(page.locator("#template-progress-overlay")).toBeVisible();
  for (let press = 0; press < 5; press += 1) {
    await page.keyboard.press("Control+z");
    await page.keyboard.type("x");
  }
  expect(await running).toBe(true);
  const download = await downloadPromise;
  const zipPath = join(scratch, "restore.zip");
  await download.saveAs(zipPath);
  await expectRunFinished(page);

  const { folder, files } = await unzip(zipPath);
  expect(files).toEqual(["letter_Ada.pdf", "letter_Bo.pdf", "letter_Cy.pdf"]);
  for (const [index, [name, city]] of [
    ["Ada", "Oslo"],
    ["Bo", "Rome"],
    ["Cy", "Lima"],
  ].entries()) {
    const file = join(folder, files[index]);
    const all = text(file);
    expect(all).toContain(`Dear ${name}`);
    expect(all).toContain(city);
    expect(all.includes("Only in Rome")).toBe(city === "Rome");
    expect(all).toContain(`sleepy ${name}`);
    expect(all).not.toContain("lazy dog");
    expect(text(file, "-raw").replace(/\s+/g, "")).toContain(`COPY${name}`);
    expect(
      run("pdfinfo", ["-f", "1", "-l", "3", file])
        .match(/Page\s+\d+\s+rot:\s+(\d+)/g)
        .map((line) => line.split(/\s+/).pop()),
    ).toEqual(["0", "90", "0"]);
  }

  const after = await editorState(page);
  expect(after).toEqual(before);
  const { path: downloadAfter } = await downloadExport(page, "after.pdf");
  await expectDownloadIdle(page);
  expect(text(downloadAfter)).toBe(text(downloadBefore));
  // The text-rewrite engine and the canvas readbacks only warn.
  expect(pageProblems.filter((problem) => !problem.startsWith("console warning"))).toEqual([]);
});

// The corners of the first stroked or filled rectangle path of page `n` in `mutool trace` output.
function rectanglePath(path, n) {
  const trace = run("mutool", ["trace", path, String(n)]);
  const paths = trace.split(/<(?:fill|stroke)_path/).slice(1);
  for (const item of paths) {
    const points = [...item.matchAll(/<(?:moveto|lineto) x="([-\d.]+)" y="([-\d.]+)"/g)].map((m) => [
      Number(m[1]),
      Number(m[2]),
    ]);
    if (points.length < 4) continue;
    const xs = points.map(([x]) => x);
    const ys = points.map(([, y]) => y);
    return { width: Math.max(...xs) - Math.min(...xs), height: Math.max(...ys) - Math.min(...ys) };
  }
  return null;
}

test("a rotated page keeps its rectangle's proportions and turns by /Rotate", async ({ page }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const rectangle = {
    page: 1,
    x: 100,
    y: 100,
    width: 200,
    height: 50,
    borderColor: "#3498db",
    borderWidth: 2,
    fillColor: null,
  };
  await setWorkflow(page, {
    steps: [
      { id: "step_rect", type: "add-rectangle", config: rectangle },
      { id: "step_rot", type: "rotate-pages", config: { degrees: 90, pages: "1" } },
    ],
    pattern: "turned.pdf",
  });
  await page.evaluate(() =>
    window.__QUILLSPAN_TEST__.handlePlacement(
      "step_rect",
      "add-rectangle",
      1,
      100,
      100,
      document.querySelector('#pdf-container .page[data-original-page="1"]'),
    ),
  );
  const { path: plainPath } = await downloadExport(page, "plain.pdf");
  await expectDownloadIdle(page);
  const { path } = await runBatch(page, scratch);
  const rotations = run("pdfinfo", ["-f", "1", "-l", "2", path])
    .match(/rot:\s+\d+/g)
    .map((line) => line.split(/\s+/)[1]);
  expect(rotations).toEqual(["90", "0"]);
  const plain = rectanglePath(plainPath, 1);
  const turned = rectanglePath(path, 1);
  expect(plain).not.toBeNull();
  expect(turned).not.toBeNull();
  // Drawn upright in the page's own frame, then turned whole: the same rectangle, not squashed.
  expect(turned.width / turned.height).toBeCloseTo(plain.width / plain.height, 2);
  expect(turned.width).toBeCloseTo(plain.width, 1);
});

test("a signed batch output is totally signed for pdfsig; the signer is asked once and merged rows are signed once", async ({
  page,
}) => {
  await openDocument(page, await sheetsPath(1), 1);
  const id = await typeTextBox(page, "Signed for {{name}}");
  const { step, csv } = variables(["name"], [{ name: "Ada" }, { name: "Bo" }]);
  const prompts = [];
  page.on("dialog", (dialog) => {
    prompts.push(`${dialog.type()}: ${dialog.message()}`);
    if (dialog.type() === "prompt") dialog.accept("Jane Doe");
    else dialog.dismiss();
  });
  const sign = { id: "step_sign", type: "digital-sign", config: { reason: "Batch approval" } };
  await setWorkflow(page, {
    steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }, sign],
    csv,
  });
  const { path } = await runBatch(page, scratch);
  expect(prompts).toEqual(["prompt: Enter your name for the digital signature certificate:"]);
  const { folder, files } = await unzip(path);
  for (const name of files) {
    const out = run("pdfsig", [join(folder, name)]);
    expect(out).toContain("Total document signed");
    expect(out).toContain("Signer Certificate Common Name: Jane Doe");
    expect(out).toContain("Signature Validation: Signature is Valid.");
  }

  await setWorkflow(page, {
    steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }, sign],
    csv,
    mode: "combined",
  });
  const merged = await runBatch(page, scratch);
  const out = run("pdfsig", [merged.path]);
  expect(out.match(/^Signature #/gm)).toHaveLength(1);
  expect(out).toContain("Total document signed");
  expect(text(merged.path)).toContain("Signed for Bo");
});

test("signing with an empty signer name or a custom certificate stops the run; a password with a signature is refused", async ({
  page,
}) => {
  await openDocument(page, await sheetsPath(1), 1);
  const dialogs = [];
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    if (dialog.type() === "prompt") dialog.accept("   ");
    else dialog.dismiss();
  });
  let downloads = 0;
  page.on("download", () => {
    downloads += 1;
  });
  await setWorkflow(page, { steps: [{ id: "step_sign", type: "digital-sign", config: {} }] });
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.generateBatchPDFs())).toBe(false);
  await expect.poll(() => dialogs.length).toBe(2);
  expect(dialogs[1]).toBe("Error: The Digital Signature step needs a signer name; nothing was signed.");
  await setWorkflow(page, {
    steps: [
      { id: "step_pw", type: "password", config: { password: "secret" } },
      { id: "step_sign", type: "digital-sign", config: {} },
    ],
  });
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.generateBatchPDFs())).toBe(false);
  await expect.poll(() => dialogs.length).toBe(3);
  expect(dialogs[2]).toMatch(/^Error: A Password step and a Digital Signature step cannot run on the same document/);
  await page.evaluate(() => localStorage.setItem("quillspan_signing_name", "Jane Doe"));
  await setWorkflow(page, {
    steps: [{ id: "step_sign", type: "digital-sign", config: { certType: "custom", certFilename: "mine.p12" } }],
  });
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.generateBatchPDFs())).toBe(false);
  await expect.poll(() => dialogs.length).toBe(4);
  expect(dialogs[3]).toMatch(/^Error: The Digital Signature step's custom certificate cannot be used for signing/);
  expect(downloads).toBe(0);
});

test("the sidebar's run button runs the workflow", async ({ page }) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  const id = await typeTextBox(page, "Button {{name}}");
  await page.evaluate(() => window.toggleAutomationMode());
  const { step, csv } = variables(["name"], [{ name: "Ada" }, { name: "Bo" }]);
  await setWorkflow(page, {
    steps: [step, { id: "step_text", type: "add-text", config: {}, elementIds: [id] }],
    csv,
    pattern: "b_{{name}}.pdf",
  });
  await page.evaluate(() => window.updateGenerateButton());
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#template-generate-btn")]);
  expect(download.suggestedFilename()).toBe("generated_pdfs.zip");
  // A press marks the download as the user's, for the desktop host to ask where.
  expect(download.url()).toMatch(/^blob:.*#quillspan-save-as$/);
  const path = join(scratch, "button.zip");
  await download.saveAs(path);
  const { folder, files } = await unzip(path);
  expect(files).toEqual(["b_Ada.pdf", "b_Bo.pdf"]);
  expect(text(join(folder, "b_Bo.pdf"))).toContain("Button Bo");
  await expectRunFinished(page);
});

test("merged rows keep every row's form field as row<i>.<name> and their watermarks, drawn in fonts that have the letters", async ({
  page,
}) => {
  await openDocument(page, fixture("form-text-field.pdf"), 1);
  const { step, csv } = variables(["name"], [{ name: "Łódź" }, { name: "张伟" }]);
  const watermark = {
    id: "step_wm",
    type: "add-watermark",
    config: { text: "FOR {{name}}", opacity: 0.5, fontSize: 40, color: "#ff0000", rotation: 0, pages: "all" },
  };
  await setWorkflow(page, { steps: [step, watermark], csv, mode: "combined" });
  const { path } = await runBatch(page, scratch);
  expect(qpdfCheck(path).status).toBe(0);
  expect(Object.keys(qpdfFieldValues(path)).sort()).toEqual(["row1.full_name", "row2.full_name"]);
  const pages = text(path).split("\f");
  expect(pages[0]).toContain("FOR Łódź");
  expect(pages[1]).toContain("FOR 张伟");
});

test("page steps in their order: added, deleted, reordered pages, then watermark and numbers on the pages that remain", async ({
  page,
}) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  await setWorkflow(page, {
    steps: [
      { id: "s_add", type: "add-page", config: { count: 1, position: "end", pageSize: "a4" } },
      { id: "s_del", type: "delete-pages", config: { pages: "2" } },
      { id: "s_order", type: "reorder-pages", config: { newOrder: "2,1" } },
      {
        id: "s_wm",
        type: "add-watermark",
        config: { text: "KEPT", opacity: 0.3, fontSize: 30, color: "#888888", rotation: 0, pages: "all" },
      },
      {
        id: "s_num",
        type: "add-page-numbers",
        config: {
          format: "Page {n} of {total}",
          position: "bottom-center",
          fontSize: 12,
          startNumber: 5,
          pages: "all",
        },
      },
      { id: "s_meta", type: "metadata", config: { title: "Kept pages", author: "", subject: "", keywords: "a, b" } },
    ],
    pattern: "pages.pdf",
  });
  const { path } = await runBatch(page, scratch);
  expect(qpdfCheck(path).status).toBe(0);
  // Add Page makes 4 pages, deleting page 2 leaves 1, 3 and the new one, reorder "2,1" keeps two: 3, then 1.
  const pages = text(path).split("\f").slice(0, -1);
  expect(pages).toHaveLength(2);
  expect(pages[0]).toContain("Three page 3 of 3");
  expect(pages[1]).toContain("Three page 1 of 3");
  expect(pages[0]).toContain("KEPT");
  expect(pages[0]).toContain("Page 5 of 2");
  expect(pages[1]).toContain("Page 6 of 2");
  expect(run("pdfinfo", [path])).toContain("Title:           Kept pages");
});

test("warnings before the run name the references to missing columns and a split step left out", async ({ page }) => {
  await openDocument(page, await sheetsPath(1), 1);
  const id = await typeTextBox(page, "Hi {{name}} from {{town}}");
  const { step, csv } = variables(["name"], [{ name: "Ada" }]);
  await setWorkflow(page, {
    steps: [
      step,
      { id: "step_text", type: "add-text", config: {}, elementIds: [id] },
      { id: "step_meta", type: "metadata", config: { title: "{{titel}}", author: "", subject: "", keywords: "" } },
      { id: "step_split", type: "split", config: { method: "single", interval: 1, ranges: "" } },
    ],
    csv,
    pattern: "{{name}}_{{nr}}.pdf",
  });
  const { path } = await runBatch(page, scratch);
  const toasts = await page.locator(".toast.warning .toast-body").allTextContents();
  expect(toasts).toContain("The Split PDF step takes no part while CSV data is loaded.");
  expect(toasts).toContain(
    "These references name no CSV column and are written as they are: {{titel}}, {{town}}, {{nr}}.",
  );
  const { folder, files } = await unzip(path);
  // A reference the row lacks leaves the name, as the pattern says.
  expect(files).toEqual(["Ada_.pdf"]);
  expect(text(join(folder, "Ada_.pdf"))).toContain("Hi Ada from {{town}}");
});

test("a step that fails on every row is named once in one warning at the end; the rows are still written", async ({
  page,
}) => {
  await openDocument(page, await sheetsPath(1), 1);
  const id = await typeTextBox(page, "Hi {{name}}");
  const { step, csv } = variables(["name"], [{ name: "Ada" }, { name: "Bo" }]);
  await setWorkflow(page, {
    steps: [
      step,
      { id: "step_text", type: "add-text", config: {}, elementIds: [id] },
      {
        id: "step_merge",
        type: "merge-pdfs",
        config: { position: "end", afterPage: 1, files: [], imageFit: "native" },
      },
    ],
    csv,
    pattern: "{{name}}.pdf",
  });
  await page.evaluate(() => {
    // A chosen "PDF" whose bytes are no PDF: merging it fails on each row.
    const broken = new File(["not a pdf at all"], "broken.pdf", { type: "application/pdf" });
    window.automationWorkflow[2].config.files = [{ name: broken.name, type: broken.type, kind: "pdf", data: broken }];
  });
  const { result, path } = await runBatch(page, scratch);
  expect(result).toBe(true);
  const { folder, files } = await unzip(path);
  expect(files).toEqual(["Ada.pdf", "Bo.pdf"]);
  for (const name of ["Ada", "Bo"]) {
    const file = join(folder, `${name}.pdf`);
    expect(qpdfCheck(file).status).toBe(0);
    expect(run("pdfinfo", [file])).toMatch(/Pages:\s+1\n/);
    expect(text(file)).toContain(`Hi ${name}`);
  }
  const warnings = await page.locator(".toast.warning .toast-body").allTextContents();
  const left = warnings.filter((message) => message.startsWith("Some steps did not complete and were left out: "));
  expect(left).toHaveLength(1);
  expect(left[0].match(/Merge files: /g)).toHaveLength(1);
  await expectRunFinished(page);
});

test("extracted images go into images/ beside the row's PDF", async ({ page }) => {
  await openDocument(page, fixture("green-200x100.png"), 1);
  const { step, csv } = variables(["name"], [{ name: "Ada" }, { name: "Bo" }]);
  await setWorkflow(page, {
    steps: [step, { id: "s_img", type: "extract-images", config: { pages: "all", format: "png" } }],
    csv,
    pattern: "{{name}}.pdf",
  });
  const { path } = await runBatch(page, scratch);
  const { folder, files } = await unzip(path);
  expect(files).toEqual(["Ada.pdf", "images/Ada_image_p1_1.png", "Bo.pdf", "images/Bo_image_p1_1.png"]);
  // The PNG's header holds its width and height after the signature and the IHDR tag.
  const png = readFileSync(join(folder, "images/Bo_image_p1_1.png"));
  expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([200, 100]);
});

test("without CSV data a split step splits the built document; extraction steps are named as left out", async ({
  page,
}) => {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  await setWorkflow(page, {
    steps: [
      {
        id: "s_wm",
        type: "add-watermark",
        config: { text: "SPLITWM", opacity: 0.3, fontSize: 30, color: "#888888", rotation: 0, pages: "all" },
      },
      { id: "s_img", type: "extract-images", config: { pages: "all", format: "png" } },
      { id: "s_split", type: "split", config: { method: "interval", interval: 1, ranges: "" } },
    ],
  });
  const { result, path } = await runBatch(page, scratch);
  expect(result).toBe(true);
  await expect(page.locator(".toast.warning .toast-body")).toContainText([
    "Extraction steps take no part when the document is split.",
  ]);
  const { folder, files } = await unzip(path);
  expect(files).toHaveLength(3);
  for (const [index, name] of files.entries()) {
    const content = text(join(folder, name));
    expect(content).toContain(`Three page ${index + 1} of 3`);
    expect(content).toContain("SPLITWM");
    expect(files.some((entry) => entry.endsWith(".png"))).toBe(false);
  }
});
