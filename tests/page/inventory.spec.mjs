// The markup inventory later tools bind to: toolbar buttons with their
// labels and titles, the disabled-until-open registry, dialogs and controls.
import { test, expect, openEditor } from "./support/fixtures.mjs";

const TOOLBAR = [
  ["toolbar-toggle", "Menu", "Toggle Toolbar (T)"],
  ["new-file-btn", "New", "Start New File"],
  ["default-mode", "Select", "Default Mode"],
  ["insert-dropdown-btn", "Insert", "Insert Elements"],
  ["text-mode", "Text", "Insert New Text"],
  ["edit-text-mode", "Edit Text", "Edit Existing Text"],
  ["box-mode", "Field", "Input Box Mode"],
  ["table-mode", "Table", "Insert Table"],
  ["signature-mode", "Signature", "Add Signature"],
  ["image-mode", "Image", "Add Image"],
  ["comment-mode", "Comment", "Add Comment/Sticky Note"],
  ["markup-dropdown-btn", "Markup", "Text Markup"],
  ["highlight-mode", "Highlight", "Highlight Text"],
  ["strikethrough-mode", "Strikethrough", "Strikethrough Text"],
  ["underline-mode", "Underline", "Underline Text"],
  ["black-box-mode", "Redact", "Redact"],
  ["pii-redact-mode", "PII Redact", "Scan and redact emails, phones, SSNs, cards, and more"],
  ["draw-mode", "Draw", "Freehand Draw"],
  ["rectangle-mode", "Rectangle", "Draw Rectangle"],
  ["circle-mode", "Circle", "Draw Circle"],
  ["line-mode", "Line", "Draw Line"],
  ["arrow-mode", "Arrow", "Draw Arrow"],
  ["page-dropdown-btn", "Page", "Page Operations"],
  ["rotate-mode", "Rotate", "Rotate Page 90°"],
  ["rotate-all-mode", "Rotate All", "Rotate All Pages 90°"],
  ["split-mode", "Split", "Split PDF"],
  ["table-extract-mode", "Extract Tables", "Extract Tables"],
  ["extract-images-mode", "Extract Images", "Extract Images from PDF"],
  ["document-tools-mode", "Inspect & Codes", "Inspect forms, signatures, QR codes, barcodes, and OCR data"],
  ["ocr-btn", "OCR", "OCR - Extract Text from Images (Desktop Only)"],
  ["page-numbers-mode", "Page Numbers", "Add Page Numbers"],
  ["crop-mode", "Crop", "Crop Page"],
  ["print-mode", "Print", "Print PDF"],
  ["metadata-mode", "Metadata", "Edit PDF Metadata"],
  ["docx-export-btn", "Export Word", "Export to Word (.docx)"],
  ["jpg-export-btn", "Export JPG", "Export pages as JPG images"],
  ["search-mode", "Find", "Find & Replace (Ctrl+F)"],
  ["lock-mode", "Lock", "Password Protect"],
  ["watermark-mode", "Watermark", "Add Watermark"],
  ["template-mode", "Automate", "Automate - Batch process PDFs with actions"],
  ["theme-toggle", "Light", "Switch to Dark Mode"],
  ["undo-btn", "Undo", "Undo (Ctrl+Z)"],
  ["redo-btn", "Redo", "Redo (Ctrl+Y)"],
  ["mobile-zoom-out", "-", "Zoom Out"],
  ["mobile-zoom-in", "+", "Zoom In"],
];

const REGISTRY = [
  "default-mode",
  "text-mode",
  "box-mode",
  "signature-mode",
  "table-mode",
  "image-mode",
  "lock-mode",
  "watermark-mode",
  "template-mode",
  "edit-text-mode",
  "black-box-mode",
  "rotate-mode",
  "search-mode",
  "highlight-mode",
  "strikethrough-mode",
  "underline-mode",
  "draw-mode",
  "table-extract-mode",
  "docx-export-btn",
  "jpg-export-btn",
  "print-mode",
  "metadata-mode",
  "page-numbers-mode",
  "extract-images-mode",
  "crop-mode",
  "rectangle-mode",
  "circle-mode",
  "line-mode",
  "arrow-mode",
  "comment-mode",
  "split-mode",
];

// [id, title, how it is shown: "display" (inline style) or "visible" (class)]
const DIALOGS = [
  ["password-prompt", "Password Protected PDF", "display"],
  ["password-modal", "Password Protection", "display"],
  ["watermark-modal", "Add Watermark", "display"],
  ["add-page-modal", "Add Pages", "display"],
  ["signature-modal", "Add Your Signature", "display"],
  ["split-modal", "Split PDF", "display"],
  ["search-modal", null, "display"],
  ["pii-redact-modal", "PII Redaction Scan", "display"],
  ["table-extract-modal", "Extract Tables", "display"],
  ["metadata-modal", "Edit PDF Metadata", "display"],
  ["page-numbers-modal", "Add Page Numbers", "display"],
  ["link-modal", "Add Hyperlink", "display"],
  ["comment-modal", "Add Comment", "display"],
  ["document-tools-modal", "Inspect & Codes", "display"],
  ["ocr-modal", "OCR - Extract Text", "display"],
  ["digital-sign-modal", "Sign PDF Digitally", "display"],
  ["dropdown-options-modal", "Edit Dropdown Options", "visible"],
  ["label-edit-modal", "Edit Label", "visible"],
];

// The tests that only read the start page share one load of it
// (`sharedEditor`), so the file's tests run in order in one worker; the others
// open their own.
test.describe.configure({ mode: "default" });

test("toolbar buttons in document order with their labels and titles", async ({ sharedEditor: { page } }) => {
  const found = await page.evaluate(() =>
    [...document.querySelectorAll(".toolbar button")].map((b) => [
      b.id,
      b.querySelector(".btn-label").textContent,
      b.title,
    ]),
  );
  expect(found).toEqual(TOOLBAR);
});

test("dividers sit where the menus group their items", async ({ sharedEditor: { page } }) => {
  const neighbours = await page.evaluate(() =>
    [...document.querySelectorAll(".toolbar [role=separator]")].map((d) => [
      d.previousElementSibling?.id,
      d.nextElementSibling?.id,
    ]),
  );
  expect(neighbours).toEqual([
    ["new-file-btn", "default-mode"],
    ["image-mode", "comment-mode"],
    ["underline-mode", "black-box-mode"],
    ["draw-mode", "rectangle-mode"],
    ["ocr-btn", "page-numbers-mode"],
    ["crop-mode", "print-mode"],
    ["metadata-mode", "docx-export-btn"],
  ]);
});

test("registry holds the document tools in order, all disabled at start", async ({ sharedEditor: { page } }) => {
  const registry = await page.evaluate(() => window.__QUILLSPAN_TEST__.toolbarButtons.map((b) => [b.id, b.disabled]));
  expect(registry).toEqual(REGISTRY.map((id) => [id, true]));
  // Undo and Redo stay disabled while their stacks are empty.
  const HISTORY_BUTTONS = ["undo-btn", "redo-btn"];
  const others = await page.evaluate(
    (skipped) =>
      [...document.querySelectorAll(".toolbar button")]
        .filter((b) => !skipped.includes(b.id) && b.id !== "ocr-btn")
        .filter((b) => b.disabled)
        .map((b) => b.id),
    [...REGISTRY, ...HISTORY_BUTTONS],
  );
  expect(others).toEqual([]);
  const history = await page.evaluate((ids) => ids.map((id) => document.getElementById(id).disabled), HISTORY_BUTTONS);
  expect(history).toEqual([true, true]);
});

test("dialogs carry their titles, start hidden and open by their own convention", async ({ page }) => {
  await openEditor(page);
  for (const [id, title, convention] of DIALOGS) {
    const dialog = page.locator(`#${id}`);
    await expect(dialog, id).toBeHidden();
    if (title) await expect(dialog.locator("h3"), id).toHaveText(title);
    await dialog.evaluate((node, how) => {
      if (how === "display") node.style.display = "block";
      else node.classList.add("visible");
    }, convention);
    await expect(dialog, id).toBeVisible();
    await dialog.evaluate((node) => {
      node.style.display = "";
      node.classList.remove("visible");
    });
  }
});

test("class-shown controls stay hidden until their class is set", async ({ page }) => {
  await openEditor(page);
  const cases = [
    ["#text-controls", "show"],
    ["#shape-controls", "show"],
    ["#table-controls", "show"],
    ["#dropdown-menu", "show"],
    ["#element-context-menu", "visible"],
    ["#insert-dropdown-content", "visible"],
  ];
  await page.evaluate(() => window.__QUILLSPAN_TEST__.showEditorControls());
  for (const [selector, name] of cases) {
    const node = page.locator(selector);
    await expect(node, selector).toBeHidden();
    await node.evaluate((el, cls) => el.classList.add(cls), name);
    await expect(node, selector).toBeVisible();
  }
  await expect(page.locator("#zoom-indicator")).toHaveCSS("opacity", "0");
  await page.locator("#zoom-indicator").evaluate((el) => el.classList.add("visible"));
  await expect(page.locator("#zoom-indicator")).toHaveCSS("opacity", "1");
});

test("controls, inputs and menus carry their given values", async ({ sharedEditor: { page } }) => {
  const values = await page.evaluate(() => {
    const pick = (id, ...names) => {
      const el = document.getElementById(id);
      return [id, ...names.map((n) => (n === "class" ? el.className : el.getAttribute(n)))];
    };
    return [
      pick("font-size", "min", "max", "value"),
      pick("font-color", "value"),
      pick("shape-border-color", "value"),
      pick("shape-no-fill", "class", "title"),
      pick("shape-no-border", "class", "title"),
      pick("shape-stroke-width", "min", "max", "value"),
      pick("table-font-size", "min", "max", "value"),
      pick("table-border-width", "min", "max", "step", "value"),
      pick("table-border-color", "value"),
      pick("file-input", "accept", "multiple"),
      pick("image-input", "accept", "multiple"),
      pick("add-pdf-input", "accept", "multiple"),
      [...document.querySelectorAll("#element-context-menu .context-item")].map(
        (item) => item.id + " " + item.textContent,
      ),
      [...document.querySelectorAll("#dropdown-menu .compression-option")].map(
        (o) => o.dataset.compression + (o.classList.contains("selected") ? "*" : ""),
      ),
    ];
  });
  expect(values).toEqual([
    ["font-size", "8", "72", "12"],
    ["font-color", "#000000"],
    ["shape-border-color", "#3498db"],
    ["shape-no-fill", "toggle-btn active", "Remove fill"],
    ["shape-no-border", "toggle-btn", "Remove border"],
    ["shape-stroke-width", "1", "20", "2"],
    ["table-font-size", "8", "48", "12"],
    ["table-border-width", "0", "5", "0.5", "1"],
    ["table-border-color", "#d1d5db"],
    ["file-input", "application/pdf,image/*", ""],
    ["image-input", "image/*", null],
    ["add-pdf-input", "application/pdf", ""],
    ["context-copy Copy⌘C", "context-paste Paste⌘V", "context-delete DeleteDel"],
    ["none*", "low", "medium", "high", "max"],
  ]);
});

test("start screen shows the drop zone and its two buttons, chrome hidden", async ({ sharedEditor: { page } }) => {
  await expect(page.locator("#dropzone")).toBeVisible();
  await expect(page.locator("#upload-button")).toHaveText("Select PDF(s) or images");
  await expect(page.locator("#blank-button")).toHaveText("Blank Page");
  await expect(page.locator(".toolbar")).toBeHidden();
  await expect(page.locator(".top-buttons")).toBeHidden();
  await expect(page.locator("#preview-pane")).toBeHidden();
  await expect(page.locator(".logo .logo-text")).toHaveText("Quillspan");
  await expect(page.locator(".logo")).toHaveAttribute("href", "/");
  await expect(page.locator(".feedback-link")).toHaveAttribute("title", "Share Feedback");
  await expect(page.locator(".feedback-link")).toHaveAttribute("target", "_blank");
});

test("stacking order of the chrome", async ({ page }) => {
  await openEditor(page);
  await page.evaluate(() => window.__QUILLSPAN_TEST__.showEditorControls());
  const z = await page.evaluate(() =>
    Object.fromEntries(
      [
        ".toolbar",
        ".top-buttons",
        "#preview-pane",
        "#toggle-preview",
        ".logo",
        ".controls-wrapper",
        "#watermark-modal",
        "#insert-dropdown-content",
        "#loading-overlay",
        "#zoom-indicator",
        "#password-prompt",
        "#toast-container",
      ].map((s) => [s, getComputedStyle(document.querySelector(s)).zIndex]),
    ),
  );
  expect(z).toEqual({
    ".toolbar": "999",
    ".top-buttons": "1000",
    "#preview-pane": "1000",
    "#toggle-preview": "1001",
    ".logo": "1100",
    ".controls-wrapper": "1100",
    "#watermark-modal": "2000",
    "#insert-dropdown-content": "2001",
    "#loading-overlay": "9999",
    "#zoom-indicator": "9999",
    "#password-prompt": "10000",
    "#toast-container": "10000",
  });
});
