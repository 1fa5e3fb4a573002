// Placing automation steps' elements in Chromium, driven through the names
// the placement publishes on window: a click in placement mode at zoom 2
// stores base px in the step and the record; "Insert on Page" pressed three
// times steps 25 px each time; undo right after a placement takes it away
// and the step keeps no id; a deleted step's elements leave the maps and
// the exported file; a cancelled comment dialog leaves nothing; hostile
// ids and texts are shown as text, never run.
import { test, expect } from "./support/fixtures.mjs";
import {
  arrangePages,
  downloadExport,
  expectDownloadIdle,
  openDocument,
  qpdfCheck,
  qpdfFieldValues,
  run,
} from "./export-helpers.mjs";
import { fixture } from "./open-helpers.mjs";
import { pageOrigin, setZoom } from "./placement-helpers.mjs";

test.describe.configure({ timeout: 90_000 });

const STEP_MAPS = [
  "annotations",
  "inputBoxes",
  "tables",
  "images",
  "signatures",
  "shapes",
  "blackBoxes",
  "comments",
  "highlights",
];

/** Appends a step of `type` (default configuration overlaid with `config`) to the workflow; answers its id. */
function addStep(page, type, { id = null, config = {} } = {}) {
  return page.evaluate(
    async ({ type, id, config }) => {
      const { getDefaultConfig, generateStepId } = await import("/js/automation/step-types.js");
      const step = {
        id: id ?? generateStepId(),
        type,
        config: { ...getDefaultConfig(type), ...config },
        elementIds: [],
      };
      window.automationWorkflow.push(step);
      return step.id;
    },
    { type, id, config },
  );
}

const stepOf = (page, id) =>
  page.evaluate(
    (stepId) => JSON.parse(JSON.stringify(window.automationWorkflow.find((step) => step.id === stepId))),
    id,
  );

/** Every record of the nine step maps that names step `id` or is listed by it, as [map, page, record id]. */
function recordsOfStep(page, id) {
  return page.evaluate(
    ({ stepId, names }) => {
      const step = window.automationWorkflow.find((entry) => entry.id === stepId);
      const listed = new Set((step?.elementIds ?? []).map(String));
      const found = [];
      for (const name of names) {
        for (const [pageNum, list] of window[name] ?? []) {
          for (const record of list ?? []) {
            if (record.automationStepId === stepId || listed.has(String(record.id)))
              found.push([name, pageNum, record.id]);
          }
        }
      }
      return found;
    },
    { stepId: id, names: STEP_MAPS },
  );
}

test("a Rectangle step placed by a click 200 px right of the page's left edge at zoom 2 stores x 100", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 2);
  const id = await addStep(page, "add-rectangle");
  await page.evaluate((stepId) => window.__QUILLSPAN_TEST__.enterPlacementMode(stepId, "add-rectangle"), id);
  await expect(page.locator("#pending-action-text")).toHaveText("Click on page to place rectangle");
  await expect(page.locator("body")).toHaveClass(/automation-placing/);
  const origin = await pageOrigin(page, 1);
  await page.mouse.click(origin.x + 200, origin.y + 120);

  const step = await stepOf(page, id);
  expect(step.config).toMatchObject({ page: 1, x: 100, y: 60 });
  const shapes = await page.evaluate(() => JSON.parse(JSON.stringify(window.shapes.get(1))));
  expect(shapes).toHaveLength(1);
  expect(shapes[0]).toMatchObject({
    type: "rectangle",
    x: 100,
    y: 60,
    width: 100,
    height: 80,
    borderColor: "#3498db",
    strokeWidth: 2,
    hasBorder: true,
    hasFill: false,
    automationStepId: id,
  });
  expect(step.elementIds).toEqual([String(shapes[0].id)]);
  const node = page.locator(`.pdf-shape[data-element-id="${shapes[0].id}"]`);
  await expect(node).toHaveAttribute("data-automation-step-id", id);
  expect(await node.evaluate((shape) => [shape.style.left, shape.style.top, shape.style.width])).toEqual([
    "200px",
    "120px",
    "200px",
  ]);
  await expect(page.locator("body")).not.toHaveClass(/automation-placing/);
  await expect(page.locator("#automation-pending-action")).not.toHaveClass(/visible/);
  expect(await page.evaluate(() => window.placementMode)).toBeNull();
  expect(pageProblems).toEqual([]);
});

// Opens the sidebar and adds a step of `type` from its menu; answers the new step's id.
async function addFromSidebar(page, type) {
  if (!(await page.evaluate(() => window.automationMode))) await page.click("#template-mode");
  const before = await page.evaluate(() => window.automationWorkflow.map((step) => step.id));
  await page.click("#add-step-btn");
  await page.locator(`#add-step-menu .add-step-option[data-step-type="${type}"]`).click();
  return page.evaluate((ids) => window.automationWorkflow.find((step) => !ids.includes(step.id)).id, before);
}

const card = (page, id) => page.locator(`#step-list .step-card[data-step-id="${id}"]`);

test("a Text step added from the menu and Insert on Page pressed twice: three boxes 25 displayed px apart", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1.5);
  const id = await addFromSidebar(page, "add-text");
  // Adding the step placed its first box at once.
  expect((await stepOf(page, id)).elementIds).toHaveLength(1);
  await card(page, id).locator(".step-config-btn").click();
  for (let press = 0; press < 2; press += 1)
    await card(page, id).getByRole("button", { name: "Insert on Page" }).click();

  const step = await stepOf(page, id);
  expect(step.elementIds).toHaveLength(3);
  const boxes = await page.evaluate(
    (ids) =>
      ids.map((elementId) => {
        const node = document.querySelector(`.annotation-text[data-element-id="${elementId}"]`);
        return {
          left: parseFloat(node.style.left),
          top: parseFloat(node.style.top),
          value: node.value,
          owner: node.dataset.automationStepId,
        };
      }),
    step.elementIds,
  );
  for (const [index, box] of boxes.entries()) {
    expect(box.left - boxes[0].left).toBeCloseTo(25 * index, 6);
    expect(box.top - boxes[0].top).toBeCloseTo(25 * index, 6);
    expect(box).toMatchObject({ value: "Your text here", owner: id });
  }
  // The records are in base px: 25 displayed px at zoom 1.5.
  const records = await page.evaluate(() =>
    window.annotations.get(1).map((record) => ({ x: record.x, text: record.text })),
  );
  expect(records[2].x - records[0].x).toBeCloseTo(50 / 1.5, 6);
  // The step took the first box's text; typing in a box becomes the step's text.
  expect(step.config.text).toBe("Your text here");
  await page.locator(`.annotation-text[data-element-id="${step.elementIds[1]}"]`).fill("Dear reader");
  expect((await stepOf(page, id)).config.text).toBe("Dear reader");
  await expect(card(page, id).locator(".step-summary")).toHaveText('"Dear reader" on Page 1');
  expect(pageProblems).toEqual([]);
});

test("undo right after a placement removes the element and the step keeps no id; redo brings both back", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const id = await addStep(page, "add-redact", { config: { width: 120, height: 30 } });
  await page.evaluate((stepId) => window.__QUILLSPAN_TEST__.startStepPlacement(stepId, "add-redact"), id);
  expect(await recordsOfStep(page, id)).toHaveLength(1);
  await expect(page.locator(`.black-box[data-automation-step-id="${id}"]`)).toHaveCount(1);

  await page.evaluate(() => window.__QUILLSPAN_TEST__.undo());
  expect(await recordsOfStep(page, id)).toEqual([]);
  expect((await stepOf(page, id)).elementIds).toEqual([]);
  await expect(page.locator(".black-box")).toHaveCount(0);

  await page.evaluate(() => window.__QUILLSPAN_TEST__.redo());
  const [[map, , recordId]] = await recordsOfStep(page, id);
  expect(map).toBe("blackBoxes");
  expect((await stepOf(page, id)).elementIds).toEqual([String(recordId)]);
  await expect(page.locator(`.black-box[data-element-id="${recordId}"]`)).toHaveCount(1);
  expect(pageProblems).toEqual([]);
});

test("a step deleted from the sidebar takes its elements out of the maps, the page and the exported file", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const companions = () =>
    page
      .locator("#pdf-container .delete-button, #pdf-container .resize-handle, #pdf-container .rotation-handle")
      .count();
  const kept = await addFromSidebar(page, "add-text");
  await page.locator(`.annotation-text[data-automation-step-id="${kept}"]`).fill("KEPTWORDALPHA");
  const keptCompanions = await companions();
  expect(keptCompanions).toBeGreaterThan(0);
  const gone = {
    text: await addFromSidebar(page, "add-text"),
    table: await addFromSidebar(page, "add-table"),
    field: await addFromSidebar(page, "add-field"),
    shape: await addFromSidebar(page, "add-circle"),
  };
  await page.locator(`.annotation-text[data-automation-step-id="${gone.text}"]`).fill("GONEWORDOMEGA");
  for (const id of Object.values(gone)) expect(await recordsOfStep(page, id)).toHaveLength(1);
  expect(await companions()).toBeGreaterThan(keptCompanions);
  // A table cell's text, so that the export would show the table.
  await page.evaluate((stepId) => {
    window.tables.get(1).find((record) => record.automationStepId === stepId).cells[0][0].text = "GONECELLTEXT";
  }, gone.table);

  page.on("dialog", (dialog) => dialog.accept());
  for (const id of Object.values(gone)) {
    await card(page, id).locator(".step-delete-btn").click();
    await expect(card(page, id)).toHaveCount(0);
    expect(await recordsOfStep(page, id)).toEqual([]);
    await expect(page.locator(`[data-automation-step-id="${id}"]`)).toHaveCount(0);
  }
  // Their delete buttons and handles went with them.
  expect(await companions()).toBe(keptCompanions);
  expect(await recordsOfStep(page, kept)).toHaveLength(1);

  // The open sidebar lies over the toolbar's right end; the elements stay when it closes.
  await page.click("#template-exit-btn");
  const { path } = await downloadExport(page);
  await expectDownloadIdle(page);
  expect(qpdfCheck(path).status).toBe(0);
  const text = run("pdftotext", [path, "-"]);
  expect(text).toContain("KEPTWORDALPHA");
  expect(text).not.toContain("GONEWORDOMEGA");
  expect(text).not.toContain("GONECELLTEXT");
  expect(qpdfFieldValues(path)).toEqual({});
  expect(pageProblems).toEqual([]);
});

test("removing one placed element takes its record, node and id; the step's other element stays", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const id = await addStep(page, "add-line");
  await page.evaluate((stepId) => {
    window.__QUILLSPAN_TEST__.startStepPlacement(stepId);
    window.__QUILLSPAN_TEST__.startStepPlacement(stepId);
  }, id);
  const [first, second] = (await stepOf(page, id)).elementIds;
  await page.evaluate(
    ({ stepId, elementId }) => window.__QUILLSPAN_TEST__.removeStepElement(stepId, elementId, "add-line"),
    {
      stepId: id,
      elementId: first,
    },
  );
  expect((await stepOf(page, id)).elementIds).toEqual([second]);
  expect((await recordsOfStep(page, id)).map(([, , recordId]) => String(recordId))).toEqual([second]);
  await expect(page.locator(`[data-element-id="${first}"]`)).toHaveCount(0);
  // The removal is one undo step.
  await page.evaluate(() => window.__QUILLSPAN_TEST__.undo());
  expect((await stepOf(page, id)).elementIds).toEqual([first, second]);
  expect(pageProblems).toEqual([]);
});

test("a Comment step's comment is gone when its dialog is cancelled; applied, it joins the step", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1);
  const id = await addStep(page, "add-comment");
  await page.evaluate((stepId) => window.__QUILLSPAN_TEST__.enterCommentPlacementMode(stepId), id);
  await expect(page.locator("#pending-action-text")).toHaveText("Click to place comment");
  await expect(page.locator(".pdf-main-container")).toHaveClass(/comment-mode-cursor/);
  let origin = await pageOrigin(page, 1);
  await page.mouse.click(origin.x + 150, origin.y + 90);
  await expect(page.locator("#comment-modal")).toBeVisible();
  await expect(page.locator("#comment-text")).toBeFocused();
  expect(await page.locator("#comment-text").inputValue()).toBe("");
  await expect(page.locator(".comment-indicator")).toHaveCount(1);
  await page.click("#comment-cancel");
  await expect(page.locator(".comment-indicator")).toHaveCount(0);
  expect(await recordsOfStep(page, id)).toEqual([]);
  expect(await page.evaluate(() => [...window.comments.values()].flat().length)).toBe(0);
  expect((await stepOf(page, id)).elementIds).toEqual([]);
  expect(await page.evaluate(() => window.__QUILLSPAN_TEST__.pendingAutomationComment)).toBeNull();

  await page.evaluate((stepId) => window.__QUILLSPAN_TEST__.enterCommentPlacementMode(stepId), id);
  origin = await pageOrigin(page, 1);
  await page.mouse.click(origin.x + 150, origin.y + 90);
  await expect(page.locator("#comment-modal")).toBeVisible();
  await page.fill("#comment-text", "Checked by QA");
  await page.click("#comment-apply");
  const records = await recordsOfStep(page, id);
  expect(records).toHaveLength(1);
  expect((await stepOf(page, id)).elementIds).toEqual([String(records[0][2])]);
  const comment = await page.evaluate(() => JSON.parse(JSON.stringify(window.comments.get(1)[0])));
  expect(comment).toMatchObject({ author: "Anonymous", text: "Checked by QA", x: 150, y: 90, automationStepId: id });
  await expect(page.locator(".comment-indicator")).toHaveAttribute("title", "Anonymous: Checked by QA");
  expect(pageProblems).toEqual([]);
});

test("hostile step ids and texts are stored and shown as text; nothing runs", async ({ page, pageProblems }) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const hostileId = `"]'><img src=x onerror="window.__ran=1">`;
  const hostileText = `<img src=x onerror="window.__ran=2"><script>window.__ran=3</script>{{constructor}}$&`;
  await addStep(page, "add-text", { id: hostileId, config: { text: hostileText } });
  await addStep(page, "add-rectangle", { id: `${hostileId}2` });
  await page.evaluate((id) => {
    window.__QUILLSPAN_TEST__.startStepPlacement(id);
    window.__QUILLSPAN_TEST__.startStepPlacement(`${id}2`);
  }, hostileId);
  await page.evaluate((id) => {
    window.__QUILLSPAN_TEST__.markStepElementsSelected(id);
    window.__QUILLSPAN_TEST__.updateStepBadges();
    window.__QUILLSPAN_TEST__.updateStepElements(id, { text: "<b onmouseover=window.__ran=4>x</b>" });
  }, hostileId);
  const shown = await page.evaluate((id) => {
    const nodes = [...document.querySelectorAll("[data-automation-step-id]")];
    return nodes.map((node) => ({
      owner: node.dataset.automationStepId,
      value: node.value ?? null,
      badge: node.dataset.stepNumber,
      selected: node.classList.contains("step-selected"),
      images: node.querySelectorAll("img, script, b").length,
    }));
  }, hostileId);
  expect(shown).toEqual(
    expect.arrayContaining([
      { owner: hostileId, value: "<b onmouseover=window.__ran=4>x</b>", badge: "1", selected: true, images: 0 },
      expect.objectContaining({ owner: `${hostileId}2`, badge: "2", selected: false, images: 0 }),
    ]),
  );
  for (const node of await page.locator("[data-automation-step-id]").all()) await node.hover({ force: true });
  await page.evaluate((id) => window.__QUILLSPAN_TEST__.removeStepElements(id), hostileId);
  await expect(page.locator("[data-automation-step-id]")).toHaveCount(1);
  expect(await page.evaluate(() => window.__ran)).toBeUndefined();
  expect(await page.locator("img[src='x']").count()).toBe(0);
  expect(pageProblems).toEqual([]);
});

const LINE = "The quick brown fox jumps over the lazy dog.";

test("a Highlight step's Select Text captures one markup: the editor's tool makes it, a second drag replaces it", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const id = await addFromSidebar(page, "add-highlight");
  await expect(page.locator("#pending-action-text")).toHaveText("Drag over text to highlight");
  await expect(page.locator("#highlight-mode")).toHaveClass(/active/);
  expect(await page.evaluate(() => [window.automationMarkupStepId, window.automationMarkupType])).toEqual([
    id,
    "highlight",
  ]);
  const spanBox = (text) => page.locator('.page[data-page-num="1"] .textLayer span', { hasText: text }).boundingBox();
  const drag = async (box) => {
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x - 10, y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, y);
    await page.mouse.move(box.x + box.width + 10, y);
    await page.mouse.up();
  };
  await drag(await spanBox(LINE));
  const first = await recordsOfStep(page, id);
  expect(first).toHaveLength(1);
  await expect(page.locator("#automation-pending-action")).not.toHaveClass(/visible/);
  expect(await page.evaluate(() => window.automationMarkupStepId)).toBeNull();
  let step = await stepOf(page, id);
  expect(step.elementIds).toEqual([String(first[0][2])]);
  expect(step.config).toMatchObject({ page: 1, color: "rgba(255, 255, 0, 0.4)" });
  await expect(page.locator(`.text-highlight[data-automation-step-id="${id}"]`)).toHaveCount(1);

  // The card's Select Text starts the capture again; the new markup is the step's only one.
  await card(page, id).locator(".step-config-btn").click();
  await card(page, id).getByRole("button", { name: "Select Text" }).click();
  await expect(page.locator("#pending-action-text")).toHaveText("Drag over text to highlight");
  await drag(await spanBox("This line belongs to two page 1."));
  const second = await recordsOfStep(page, id);
  expect(second).toHaveLength(1);
  expect(second[0][2]).not.toBe(first[0][2]);
  step = await stepOf(page, id);
  expect(step.elementIds).toEqual([String(second[0][2])]);
  expect(await page.evaluate(() => [...window.highlights.values()].flat().length)).toBe(1);
  // A colour change reaches the record and its node.
  await page.evaluate((stepId) => window.updateStep(stepId, { color: "rgba(0, 128, 255, 0.4)" }), id);
  expect(await page.evaluate(() => [...window.highlights.values()].flat()[0].color)).toBe("rgba(0, 128, 255, 0.4)");
  await expect(page.locator(".text-highlight")).toHaveCSS("background-color", "rgba(0, 128, 255, 0.4)");
  expect(pageProblems).toEqual([]);
});

test("a Signature step's pad drawing and a Freehand step's drawing are stored and placed; an image upload keeps JPEG and turns a GIF into PNG", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const draw = async () => {
    const canvas = await page.locator("#signature-canvas").boundingBox();
    await page.mouse.move(canvas.x + 40, canvas.y + 120);
    await page.mouse.down();
    await page.mouse.move(canvas.x + 200, canvas.y + 60, { steps: 5 });
    await page.mouse.move(canvas.x + 320, canvas.y + 140, { steps: 5 });
    await page.mouse.up();
    await page.click("#insert-signature");
  };
  const signature = await addFromSidebar(page, "add-signature");
  await expect(page.locator("#signature-modal")).toBeVisible();
  await expect(page.locator("#signature-modal-title")).toHaveText("Add Your Signature");
  await draw();
  await expect(page.locator("#signature-modal")).toBeHidden();
  await expect(page.locator(`.signature-image[data-automation-step-id="${signature}"]`)).toHaveCount(1);
  let step = await stepOf(page, signature);
  expect(step.config.signatureData).toMatch(/^data:image\/png;base64,/);
  let [record] = await page.evaluate(
    (stepId) =>
      [...window.signatures.values()]
        .flat()
        .filter((entry) => entry.automationStepId === stepId)
        .map((entry) => ({ ...entry })),
    signature,
  );
  expect(record).toMatchObject({ data: step.config.signatureData, format: "png", width: 150, height: 50 });
  expect(step.elementIds).toEqual([String(record.id)]);
  expect(await page.evaluate(() => [window.currentSignatureStepId, window.currentFreehandStepId])).toEqual([
    null,
    null,
  ]);

  const freehand = await addFromSidebar(page, "add-freehand");
  await expect(page.locator("#signature-modal-title")).toHaveText("Draw Freehand");
  await draw();
  await expect(page.locator("#signature-modal-title")).toHaveText("Add Your Signature");
  step = await stepOf(page, freehand);
  expect(step.config).toMatchObject({ paths: [] });
  expect(step.config.signatureData).toMatch(/^data:image\/png;base64,/);
  await expect(page.locator(`.freehand-image[data-automation-step-id="${freehand}"]`)).toHaveCount(1);

  const image = await addFromSidebar(page, "add-image");
  const chosen = await page.evaluate((stepId) => {
    const input = document.createElement("input");
    input.type = "file";
    input.id = "image-choice";
    input.addEventListener("change", () => {
      window.__upload = window.__QUILLSPAN_TEST__.uploadImageForStep(stepId, input);
    });
    document.body.appendChild(input);
    return input.id;
  }, image);
  await page.setInputFiles(`#${chosen}`, fixture("photo-orientation-6.jpg"));
  await expect(page.locator(`.pdf-image[data-automation-step-id="${image}"]`)).toHaveCount(1);
  step = await stepOf(page, image);
  expect(step.config.imageData).toMatch(/^data:image\/jpeg;base64,/);
  [record] = await page.evaluate(
    (stepId) =>
      [...window.images.values()]
        .flat()
        .filter((entry) => entry.automationStepId === stepId)
        .map((entry) => ({ ...entry })),
    image,
  );
  expect(record).toMatchObject({ format: "jpeg", width: 200, height: 150, data: step.config.imageData });
  expect(await page.locator("#image-choice").inputValue()).toBe("");

  // A GIF is re-encoded as PNG (a workflow file takes only PNG or JPEG pictures) and placed.
  const gif = Buffer.from("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7", "base64");
  await page.setInputFiles("#image-choice", { name: "dot.gif", mimeType: "image/gif", buffer: gif });
  await expect(page.locator(`.pdf-image[data-automation-step-id="${image}"]`)).toHaveCount(2);
  step = await stepOf(page, image);
  expect(step.config.imageData).toMatch(/^data:image\/png;base64,/);
  const placed = step.elementIds;
  expect(placed).toHaveLength(2);

  // A file that is no picture is refused with a message and places nothing.
  await page.setInputFiles("#image-choice", {
    name: "notes.png",
    mimeType: "image/png",
    buffer: Buffer.from("not a picture"),
  });
  await expect(page.locator(".toast")).toContainText("Unable to decode image: notes.png");
  expect((await stepOf(page, image)).elementIds).toEqual(placed);
  expect(pageProblems.filter((line) => !line.includes("picture could not be read"))).toEqual([]);
});

test("configuration changes reach the placed elements: a redaction keeps its place at zoom 1.5, shapes and text restyle", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await setZoom(page, 1.5);
  const redact = await addStep(page, "add-redact");
  const circle = await addStep(page, "add-circle");
  const text = await addStep(page, "add-text", { config: { text: "Styled" } });
  for (const id of [redact, circle, text])
    await page.evaluate((stepId) => window.__QUILLSPAN_TEST__.startStepPlacement(stepId), id);
  const boxOf = (id) => page.locator(`[data-automation-step-id="${id}"]:not(.delete-button)`).first();
  const before = await boxOf(redact).evaluate((node) => [node.style.left, node.style.top]);
  const stored = (await stepOf(page, redact)).config;

  await page.evaluate((id) => window.__QUILLSPAN_TEST__.updateStepElements(id, { width: 160 }), redact);
  const [box] = await page.evaluate(() => window.blackBoxes.get(1).map((entry) => ({ ...entry })));
  expect(box).toMatchObject({ x: stored.x, y: stored.y, width: 160, height: 20 });
  expect(await boxOf(redact).evaluate((node) => [node.style.left, node.style.top, node.style.width])).toEqual([
    ...before,
    "240px",
  ]);

  await page.evaluate(
    (id) =>
      window.__QUILLSPAN_TEST__.updateStepElements(id, {
        width: 50,
        height: 40,
        borderColor: "#ff0000",
        borderWidth: 4,
        fillColor: "#00ff00",
      }),
    circle,
  );
  const [shape] = await page.evaluate(() => window.shapes.get(1).map((entry) => ({ ...entry })));
  expect(shape).toMatchObject({
    width: 50,
    height: 40,
    borderColor: "#ff0000",
    strokeWidth: 4,
    fillColor: "#00ff00",
    hasFill: true,
    hasBorder: true,
  });
  expect(shape.endX - shape.startX).toBe(50);
  await expect(boxOf(circle)).toHaveCSS("border-top-color", "rgb(255, 0, 0)");
  await expect(boxOf(circle)).toHaveCSS("background-color", "rgb(0, 255, 0)");
  await expect(boxOf(circle)).toHaveCSS("width", "75px");

  await page.evaluate(
    (id) =>
      window.__QUILLSPAN_TEST__.updateStepElements(id, {
        fontFamily: "Times New Roman",
        bold: true,
        fontSize: 20,
        color: "#112233",
      }),
    text,
  );
  expect((await stepOf(page, text)).config.fontFamily).toBe("timesnewroman");
  const record = await page.evaluate(() => ({ ...window.annotations.get(1)[0], textarea: undefined }));
  expect(record).toMatchObject({
    fontFamily: "timesnewroman",
    fontWeight: "bold",
    fontSize: 20,
    color: "#112233",
    text: "Styled",
  });
  await expect(boxOf(text)).toHaveCSS("font-family", /Times New Roman/);
  await expect(boxOf(text)).toHaveCSS("font-weight", "700");
  await page.evaluate((id) => window.__QUILLSPAN_TEST__.updateStepElements(id, { text: "" }), text);
  await expect(boxOf(text)).toHaveValue("(Enter text)");
  expect(pageProblems).toEqual([]);
});

test("a comment placed on a page moved to the front is stored under that page's original number", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  await arrangePages(page, [2, 1]);
  await expect(page.locator('#pdf-container .page[data-page-num="1"]')).toHaveAttribute("data-original-page", "2");
  const id = await addStep(page, "add-comment");
  await page.evaluate((stepId) => window.__QUILLSPAN_TEST__.enterCommentPlacementMode(stepId), id);
  const origin = await pageOrigin(page, 1);
  await page.mouse.click(origin.x + 120, origin.y + 80);
  await page.fill("#comment-text", "On the moved page");
  await page.fill("#comment-author", "Ann");
  await page.click("#comment-apply");
  const stored = await page.evaluate(() =>
    Object.fromEntries([...window.comments].map(([key, list]) => [key, list.map((entry) => entry.text)])),
  );
  expect(stored).toMatchObject({ 2: ["On the moved page"] });
  expect(stored[1] ?? []).toEqual([]);
  expect(pageProblems).toEqual([]);
});

test("badges follow the step order; deleting an Add Page step removes the pages it created", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const first = await addFromSidebar(page, "add-rectangle");
  const second = await addFromSidebar(page, "add-redact");
  await page.evaluate(() => window.__QUILLSPAN_TEST__.updateStepBadges());
  const badges = () =>
    page.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll(".pdf-shape, .black-box")].map((node) => [
          node.dataset.automationStepId,
          node.dataset.stepNumber,
        ]),
      ),
    );
  expect(await badges()).toEqual({ [first]: "1", [second]: "2" });
  await page.evaluate(() => {
    window.automationWorkflow = [...window.automationWorkflow].reverse();
    window.__QUILLSPAN_TEST__.updateStepBadges();
  });
  expect(await badges()).toEqual({ [first]: "2", [second]: "1" });

  const adder = await addFromSidebar(page, "add-page");
  await page.evaluate((id) => window.updateStep(id, { count: 2 }), adder);
  await card(page, adder).locator(".step-config-btn").click();
  await card(page, adder).getByRole("button", { name: "Create Page(s) Now" }).click();
  await expect(page.locator("#pdf-container .page")).toHaveCount(4);
  const added = (await stepOf(page, adder)).config.addedPages;
  expect(added).toHaveLength(2);
  page.on("dialog", (dialog) => dialog.accept());
  await card(page, adder).locator(".step-delete-btn").click();
  await expect(page.locator("#pdf-container .page")).toHaveCount(2);
  expect(
    await page.evaluate(() =>
      [...document.querySelectorAll("#pdf-container .page")].map((box) => Number(box.dataset.originalPage)),
    ),
  ).toEqual([1, 2]);
  expect(pageProblems).toEqual([]);
});

test("a step picture that cannot be decoded is not kept: no record, no id, a message", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, fixture("text-2-pages.pdf"), 2);
  const id = await addStep(page, "add-image", { config: { imageData: "data:image/png;base64,AAAAAAAA" } });
  await page.evaluate((stepId) => window.__QUILLSPAN_TEST__.startStepPlacement(stepId), id);
  await expect(page.locator(".toast")).toContainText("The step's picture could not be shown.");
  expect(await recordsOfStep(page, id)).toEqual([]);
  expect((await stepOf(page, id)).elementIds).toEqual([]);
  await expect(page.locator(".pdf-image")).toHaveCount(0);
  expect(pageProblems.filter((line) => !line.includes("could not be shown"))).toEqual([]);
});
