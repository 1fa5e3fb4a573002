// The workflow file and the output settings in Chromium, through the
// sidebar's footer buttons: the written file read back as text, the seven
// refusals and the untrusted payloads as toasts, the confirm, and a round
// trip whose run gives the same text per row.
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test, expect } from "./support/fixtures.mjs";
import { waitUntilQuiet } from "./support/quiet.mjs";
import { openDocument, run } from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";
import { runBatch, setWorkflow, unzip, variables } from "./automation-batch-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const scratch = mkdtempSync(join(tmpdir(), "quillspan-workflow-file-"));
let fileCount = 0;

function workflowFile(value) {
  fileCount += 1;
  const path = join(scratch, `workflow-${fileCount}.json`);
  writeFileSync(path, typeof value === "string" ? value : JSON.stringify(value));
  return path;
}

async function openSidebar(page) {
  await openDocument(page, fixture("text-3-pages.pdf"), 3);
  await page.evaluate(() => window.toggleAutomationMode());
  await expect(page.locator("#template-sidebar")).toHaveClass(/visible/);
}

async function exportWorkflow(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#workflow-export-btn")]);
  expect(download.suggestedFilename()).toBe("quillspan-workflow.json");
  const path = join(scratch, `exported-${++fileCount}.json`);
  await download.saveAs(path);
  return readFileSync(path, "utf8");
}

async function importWorkflow(page, path) {
  // Earlier toasts sit over the sidebar's footer; a user would wait for them to go.
  await page.evaluate(() => document.querySelectorAll(".toast").forEach((toast) => toast.remove()));
  const chooser = page.waitForEvent("filechooser");
  await page.click("#workflow-import-btn");
  await (await chooser).setFiles(path);
}

/** Clicks the output toggle's segment `label` as a user does. */
async function chooseMode(page, label) {
  await page.click(`#template-sidebar .output-option:has-text("${label}")`);
}

const lastToast = (page) => page.locator("#toast-container .toast .toast-body, .toast .toast-body").last();
const stepTypes = (page) => page.evaluate(() => window.automationWorkflow.map((step) => step.type));

test("an exported file: members in order, one final line feed, no passwords, password columns blanked with a toast", async ({
  page,
}) => {
  await openSidebar(page);
  const { step, csv } = variables(
    ["name", "pw"],
    [
      { name: "Ada", pw: "s3cret-A" },
      { name: "Bo", pw: "s3cret-B" },
    ],
  );
  await setWorkflow(page, {
    steps: [
      step,
      { id: "step_pw", type: "password", config: { password: "{{pw}}" } },
      {
        id: "step_sign",
        type: "digital-sign",
        config: { certType: "custom", certData: "AAAA", certPassword: "pfx-pass", reason: "R" },
      },
      { id: "step_page", type: "add-page", config: { count: 2, pagesCreated: 2, addedPages: [4, 5] } },
    ],
    csv,
    pattern: "x_{{name}}.pdf",
    mode: "combined",
  });
  const text = await exportWorkflow(page);
  expect(text.endsWith("}\n")).toBe(true);
  expect(text.endsWith("\n\n")).toBe(false);
  const file = JSON.parse(text);
  expect(Object.keys(file)).toEqual(["format", "version", "steps", "output"]);
  expect(file.format).toBe("quillspan-workflow");
  expect(file.version).toBe(1);
  expect(file.output).toEqual({ filenameTemplate: "x_{{name}}.pdf", mode: "combined" });
  expect(file.steps.map((entry) => Object.keys(entry))).toEqual([
    ["id", "type", "config"],
    ["id", "type", "config"],
    ["id", "type", "config"],
    ["id", "type", "config"],
  ]);
  expect(text).not.toContain("s3cret");
  expect(text).not.toContain("pfx-pass");
  expect(file.steps[1].config).toEqual({});
  expect(file.steps[2].config).toEqual({ certType: "custom", reason: "R" });
  expect(file.steps[3].config).toEqual({ count: 2 });
  expect(file.steps[0].config.csvData.split("\n")).toEqual(["name,pw", "Ada,", "Bo,"]);
  await expect(lastToast(page)).toContainText('"pw" were left out of the file');
});

test("the seven refusals, an unknown type, a __proto__ payload, an oversized file and too many steps leave the workflow as it was", async ({
  page,
}) => {
  await openSidebar(page);
  await setWorkflow(page, { steps: [{ id: "keep_me", type: "flatten", config: {} }] });
  const cases = [
    ["[1, 2]", "Workflow must be a JSON object."],
    [{ format: "other", version: 1, steps: [] }, "Unsupported workflow format."],
    [{ format: "quillspan-workflow", version: "1", steps: [] }, "Unsupported workflow version 1."],
    [{ format: "quillspan-workflow", steps: [] }, "Unsupported workflow version undefined."],
    [{ format: "quillspan-workflow", version: 1, steps: {} }, "Workflow steps must be an array."],
    [{ format: "quillspan-workflow", version: 1, steps: [null] }, "Workflow step 1 must be an object."],
    [
      {
        format: "quillspan-workflow",
        version: 1,
        steps: [
          { type: "flatten", config: {} },
          { type: "  ", config: {} },
        ],
      },
      "Workflow step 2 is missing its type.",
    ],
    [
      {
        format: "quillspan-workflow",
        version: 1,
        steps: [
          { type: "flatten", config: {} },
          { type: "flatten", config: null },
        ],
      },
      "Workflow step 2 has an invalid config.",
    ],
    [
      { format: "quillspan-workflow", version: 1, steps: [{ type: "launch-rockets", config: {} }] },
      "Workflow step 1 has an unknown type.",
    ],
    ["{ not json", "Workflow import failed: "],
  ];
  for (const [value, message] of cases) {
    await importWorkflow(page, workflowFile(value));
    await expect(lastToast(page)).toContainText(
      message.startsWith("Workflow import failed") ? message : `Workflow import failed: ${message}`,
    );
    expect(await stepTypes(page)).toEqual(["flatten"]);
  }
  page.on("dialog", (dialog) => dialog.accept());
  const hostile = `{"format":"quillspan-workflow","version":1,"steps":[{"id":"<img src=x onerror=alert(1)>","type":"add-watermark",
    "config":{"text":"<b>hi</b>","__proto__":{"polluted":true},"constructor":{"prototype":{"polluted":true}},"opacity":"0.9","pages":"all"}}]}`;
  await importWorkflow(page, workflowFile(hostile));
  await expect(lastToast(page)).toHaveText("Imported 1 workflow step.");
  const adopted = await page.evaluate(() => ({
    step: window.automationWorkflow[0],
    polluted: {}.polluted,
    protoPolluted: Object.prototype.polluted,
    text: document.querySelector("#step-list")?.textContent ?? "",
    images: document.querySelectorAll("#template-sidebar img").length,
  }));
  expect(adopted.polluted).toBeUndefined();
  expect(adopted.protoPolluted).toBeUndefined();
  expect(adopted.step.id).toMatch(/^step_\d+_[0-9a-z]{1,9}$/);
  expect(adopted.step.config.text).toBe("<b>hi</b>");
  expect(adopted.step.config.opacity).toBeUndefined();
  expect(Object.getPrototypeOf(adopted.step.config)).toEqual(Object.getPrototypeOf({}));
  expect(adopted.images).toBe(0);

  // A file above the workflow size limit is refused unread.
  const oversized = await page.evaluate(async () => {
    let read = false;
    const huge = {
      name: "huge.json",
      size: 300 * 1024 * 1024 + 1,
      text: async () => {
        read = true;
        return "{}";
      },
    };
    return { result: await window.__QUILLSPAN_TEST__.importPortableAutomationWorkflow(huge), read };
  });
  expect(oversized).toEqual({ result: false, read: false });
  await expect(lastToast(page)).toHaveText("Workflow import failed: The file is too large for a workflow.");
  expect(await stepTypes(page)).toEqual(["add-watermark"]);

  // Every step becomes a card: a file of 1,001 small steps is refused, one of 1,000 is drawn.
  const many = (count) =>
    workflowFile({
      format: "quillspan-workflow",
      version: 1,
      steps: Array.from({ length: count }, () => ({ type: "flatten", config: {} })),
    });
  await importWorkflow(page, many(1001));
  await expect(lastToast(page)).toHaveText(
    "Workflow import failed: The file holds 1001 steps; at most 1000 can be imported.",
  );
  expect(await stepTypes(page)).toEqual(["add-watermark"]);
  await importWorkflow(page, many(1000));
  await expect(lastToast(page)).toHaveText("Imported 1000 workflow steps.");
  await expect(page.locator("#step-list .step-card")).toHaveCount(1000);
});

test("Cancel at the confirm keeps the workflow; an empty workflow is not asked", async ({ page }) => {
  await openSidebar(page);
  const file = workflowFile({
    format: "quillspan-workflow",
    version: 1,
    steps: [
      { type: "compress", config: { level: "low" } },
      { type: "flatten", config: {} },
    ],
  });
  const asked = [];
  let answer = false;
  page.on("dialog", (dialog) => {
    asked.push(dialog.message());
    if (answer) dialog.accept();
    else dialog.dismiss();
  });
  await importWorkflow(page, file);
  await expect(lastToast(page)).toHaveText("Imported 2 workflow steps.");
  expect(asked).toEqual([]);
  expect(await stepTypes(page)).toEqual(["compress", "flatten"]);
  await setWorkflow(page, { steps: [{ id: "mine", type: "metadata", config: { title: "T" } }] });
  await importWorkflow(page, file);
  await expect.poll(() => asked.length).toBe(1);
  expect(asked[0]).toBe("Replace the current automation workflow?");
  await waitUntilQuiet(page, async () => ({ asked: asked.length, steps: await stepTypes(page) }));
  expect(await stepTypes(page)).toEqual(["metadata"]);
  answer = true;
  await importWorkflow(page, file);
  await expect.poll(() => stepTypes(page)).toEqual(["compress", "flatten"]);
});

test("export, reload, import and run give the same text per row; the stored output mode is checked after the reload", async ({
  page,
}) => {
  await openSidebar(page);
  const { step, csv } = variables(["name"], [{ name: "Ada" }, { name: "Bo" }]);
  await setWorkflow(page, {
    steps: [
      step,
      {
        id: "step_wm",
        type: "add-watermark",
        config: { text: "FOR {{name}}", opacity: 0.3, fontSize: 40, color: "#888888", rotation: -45, pages: "all" },
      },
      {
        id: "step_meta",
        type: "metadata",
        config: { title: "Letter {{name}}", author: "", subject: "", keywords: "" },
      },
    ],
    csv,
    pattern: "w_{{name}}.pdf",
  });
  await page.evaluate(() => window.updateGenerateButton());
  await chooseMode(page, "Merge");
  await chooseMode(page, "Separate");
  const first = await runBatch(page, scratch);
  const exported = await exportWorkflow(page);
  await chooseMode(page, "Merge");

  await page.reload();
  await openSidebar(page);
  await expect(page.locator('#template-sidebar input[name="output-mode"][value="combined"]')).toBeChecked();
  await importWorkflow(page, workflowFile(exported));
  await expect(lastToast(page)).toHaveText("Imported 3 workflow steps.");
  expect(await page.evaluate(() => window.automationCSVData?.rows?.length)).toBe(2);
  await expect(page.locator('#template-sidebar input[name="output-mode"][value="separate"]')).toBeChecked();
  const second = await runBatch(page, scratch);
  const before = await unzip(first.path);
  const after = await unzip(second.path);
  expect(after.files).toEqual(["w_Ada.pdf", "w_Bo.pdf"]);
  expect(after.files).toEqual(before.files);
  for (const name of after.files) {
    const read = (folder) => run("pdftotext", ["-raw", join(folder, name), "-"]);
    expect(read(after.folder)).toBe(read(before.folder));
    expect(run("pdfinfo", [join(after.folder, name)])).toContain(`Title:           Letter ${name.slice(2, -4)}`);
  }
  // A workflow without a Variables step drops the table, so no run uses rows its steps never named.
  page.on("dialog", (dialog) => dialog.accept());
  await importWorkflow(
    page,
    workflowFile({ format: "quillspan-workflow", version: 1, steps: [{ type: "flatten", config: {} }] }),
  );
  await expect.poll(() => page.evaluate(() => window.automationCSVData)).toBeNull();
});

test("a merge file travels as base64 and comes back as the same bytes in a Blob", async ({ page }) => {
  await openSidebar(page);
  await page.evaluate(async () => {
    const doc = await window.PDFLib.PDFDocument.create();
    doc.addPage([200, 200]);
    const file = new File([await doc.save()], "extra.pdf", { type: "application/pdf" });
    window.__mergeBytes = Array.from(new Uint8Array(await file.arrayBuffer()));
    window.automationWorkflow = [
      {
        id: "step_merge",
        type: "merge-pdfs",
        elementIds: [],
        config: {
          position: "end",
          afterPage: 1,
          imageFit: "native",
          files: [{ name: "extra.pdf", type: "application/pdf", kind: "pdf", data: file }],
        },
      },
    ];
  });
  const text = await exportWorkflow(page);
  const [entry] = JSON.parse(text).steps[0].config.files;
  expect(entry).toMatchObject({ name: "extra.pdf", type: "application/pdf", kind: "pdf" });
  expect(Buffer.from(entry.data, "base64").subarray(0, 5).toString("latin1")).toBe("%PDF-");
  page.on("dialog", (dialog) => dialog.accept());
  await importWorkflow(page, workflowFile(text));
  await expect(lastToast(page)).toHaveText("Imported 1 workflow step.");
  const same = await page.evaluate(async () => {
    const { data } = window.automationWorkflow[0].config.files[0];
    const bytes = Array.from(new Uint8Array(await data.arrayBuffer()));
    return (
      data instanceof Blob &&
      bytes.length === window.__mergeBytes.length &&
      bytes.every((byte, index) => byte === window.__mergeBytes[index])
    );
  });
  expect(same).toBe(true);
});
