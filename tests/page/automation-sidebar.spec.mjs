// The automation sidebar: opening and closing, the add-step menu, the step
// cards and their deletion, the run button's texts, hostile step texts,
// reordering, Escape and page-range previews. Placement, the CSV handlers
// and the batch run are reached on window; where one is not on the page
// yet, the test puts a small double there.
import { test, expect, openEditor } from "./support/fixtures.mjs";
import { chooseFiles, recordDialogs, waitForPages } from "./open-helpers.mjs";
import { sheetsPath } from "./pages-helpers.mjs";

async function openDocument(page, pages = 3) {
  await openEditor(page);
  await chooseFiles(page, [await sheetsPath(pages)]);
  await waitForPages(page, pages);
}

const sidebar = (page) => page.locator("#template-sidebar");
const cards = (page) => page.locator("#step-list .step-card");

async function openSidebar(page) {
  await page.click("#template-mode");
  await expect(sidebar(page)).toHaveClass(/\bvisible\b/);
}

async function addFromMenu(page, label) {
  await page.click("#add-step-btn");
  await page.locator("#add-step-menu .add-step-option", { hasText: label }).click();
}

test.describe("opening, the menu and the cards", () => {
  test("the toolbar button opens the sidebar; ×, the button and Escape close it", async ({ page, pageProblems }) => {
    await openDocument(page);
    await openSidebar(page);
    await expect(page.locator("body")).toHaveClass(/\btemplate-mode-active\b/);
    await expect(page.locator("#template-mode")).toHaveClass(/\bactive\b/);
    await expect(page.locator("#workflow-empty")).toBeVisible();
    await expect(page.locator("#workflow-empty")).toHaveText("No steps yet");
    // Slid in along the right edge, 280 px wide.
    await expect
      .poll(async () => {
        const box = await sidebar(page).boundingBox();
        return [Math.round(box.width), Math.round(box.x + box.width)];
      })
      .toEqual([280, 1200]);

    await page.click("#template-exit-btn");
    await expect(sidebar(page)).not.toHaveClass(/\bvisible\b/);
    await expect(page.locator("body")).not.toHaveClass(/\btemplate-mode-active\b/);
    await openSidebar(page);
    await page.click("#template-mode");
    await expect(sidebar(page)).not.toHaveClass(/\bvisible\b/);
    await openSidebar(page);
    await page.keyboard.press("Escape");
    await expect(sidebar(page)).not.toHaveClass(/\bvisible\b/);
    expect(await page.evaluate(() => window.automationMode)).toBe(false);
    expect(pageProblems).toEqual([]);
  });

  test("Escape cancels a pending placement first and closes the sidebar only after", async ({ page }) => {
    await openDocument(page, 1);
    await openSidebar(page);
    await page.evaluate(() => {
      window.__cancelled = 0;
      window.placementMode = { stepId: "s", type: "add-text" };
      // Placement's cancel, while placement is not on the page: it ends the mode.
      if (typeof window.__QUILLSPAN_TEST__?.cancelPendingAction !== "function") {
        window.__QUILLSPAN_TEST__.cancelPendingAction = () => {
          window.__cancelled += 1;
          window.placementMode = null;
        };
      }
    });
    await page.keyboard.press("Escape");
    await expect(sidebar(page)).toHaveClass(/\bvisible\b/);
    expect(await page.evaluate(() => window.placementMode)).toBeNull();
    await page.keyboard.press("Escape");
    await expect(sidebar(page)).not.toHaveClass(/\bvisible\b/);
  });

  test("the menu lists its sections, hides on an outside click, and adds, numbers and deletes steps", async ({
    page,
  }) => {
    await openDocument(page, 1);
    await openSidebar(page);
    await page.click("#add-step-btn");
    await expect(page.locator("#add-step-menu")).toBeVisible();
    await expect(page.locator("#add-step-menu .add-step-section-title")).toHaveText([
      "Insert",
      "Shapes",
      "Markup",
      "Page",
      "Document",
      "Extract",
      "Data",
    ]);
    await expect(page.locator("#auto-ocr-btn")).toBeHidden();
    await page.mouse.click(600, 400);
    await expect(page.locator("#add-step-menu")).toBeHidden();

    await addFromMenu(page, "⊡ Flatten");
    await addFromMenu(page, "📦 Compress");
    await expect(page.locator("#add-step-menu")).toBeHidden();
    await expect(cards(page)).toHaveCount(2);
    await expect(page.locator("#workflow-empty")).toBeHidden();
    await expect(cards(page).locator(".step-number")).toHaveText(["1", "2"]);
    await expect(cards(page).locator(".step-name")).toHaveText(["Flatten PDF", "Compress"]);
    await expect(cards(page).locator(".step-summary")).toHaveText(["Bake all annotations", "medium compression"]);
    await expect(cards(page).nth(1)).toHaveClass(/\bselected\b/);
    await expect(cards(page).nth(0)).not.toHaveClass(/\bselected\b/);

    // An empty Flatten step goes without asking.
    const dialogs = recordDialogs(page);
    await cards(page).nth(0).locator(".step-delete-btn").click();
    await expect(cards(page)).toHaveCount(1);
    expect(dialogs).toEqual([]);
    await expect(cards(page).locator(".step-number")).toHaveText(["1"]);
    expect(await page.evaluate(() => window.automationWorkflow.map((step) => step.type))).toEqual(["compress"]);
  });

  test("a Text step with text asks before it is deleted, and stays on Cancel", async ({ page }) => {
    await openDocument(page, 1);
    await openSidebar(page);
    const id = await page.evaluate(() => {
      const step = window.addStep("add-text");
      window.updateStep(step.id, { text: "Hello" });
      return step.id;
    });
    const asked = [];
    page.once("dialog", async (dialog) => {
      asked.push(dialog.message());
      await dialog.dismiss();
    });
    await cards(page).first().locator(".step-delete-btn").click();
    await expect.poll(() => asked).toEqual(['Delete "Add Text" step? This cannot be undone.']);
    expect(await page.evaluate((stepId) => window.automationWorkflow.some((step) => step.id === stepId), id)).toBe(
      true,
    );
    page.once("dialog", (dialog) => dialog.accept());
    await cards(page).first().locator(".step-delete-btn").click();
    await expect(cards(page)).toHaveCount(0);
  });
});

// Loads CSV text into a new Variables step through its text area. Until the
// CSV handlers are on the page, a double parses with the landed reader.
async function loadCsv(page, text) {
  await page.evaluate(async () => {
    if (typeof window.__QUILLSPAN_TEST__?.handleStepCSVInput === "function") return;
    const { readCSVInput } = await import("/js/automation/csv-input.js");
    window.__QUILLSPAN_TEST__.handleStepCSVInput = (stepId, value) => {
      window.updateStep(stepId, { csvData: value });
      window.automationCSVData = readCSVInput(value).table;
      window.updateGenerateButton();
      window.updateFilenameTemplate();
    };
  });
  const id = await page.evaluate(() => window.addStep("add-variables").id);
  await page.evaluate((stepId) => window.toggleStepConfig(stepId), id);
  await page.locator("#step-list textarea.csv-input").fill(text);
  return id;
}

test.describe("output settings", () => {
  test("three CSV rows: the run button and notice in separate and merged mode; no Variables step hides the toggle", async ({
    page,
  }) => {
    await openDocument(page, 1);
    await openSidebar(page);
    await expect(page.locator("#auto-output-toggle")).toBeHidden();
    await expect(page.locator("#template-generate-btn")).toHaveText("Generate PDF");
    const id = await loadCsv(page, "name,amount\nAnn,1\nBo,2\nCy,3");
    await page.evaluate(() => window.addStep("flatten"));
    await expect(page.locator("#auto-output-toggle")).toBeVisible();
    await expect(page.locator("#template-generate-btn")).toHaveText("Generate ZIP (3 PDFs)");
    await expect(page.locator("#csv-notice")).toHaveText("CSV loaded: Will generate 3 PDFs (one per row)");
    await page.locator("#auto-output-toggle label", { hasText: "Merge" }).click();
    await expect(page.locator("#template-generate-btn")).toHaveText("Generate merged PDF (3 rows)");
    await expect(page.locator("#csv-notice")).toHaveText("CSV loaded: 3 rows will merge into 1 PDF");
    await expect(page.locator("#template-generate-btn")).toBeEnabled();

    // Deleting the Variables step drops the table: the toggle and the notice go.
    page.on("dialog", (dialog) => dialog.accept());
    await page.evaluate((stepId) => window.confirmRemoveStep(stepId), id);
    await expect(page.locator("#auto-output-toggle")).toBeHidden();
    await expect(page.locator("#csv-notice")).toBeHidden();
    await expect(page.locator("#template-generate-btn")).toHaveText("Generate PDF");
    expect(await page.evaluate(() => window.automationCSVData)).toBeNull();
  });

  test("the file-name pattern follows the document and the rows until the user types one; a Split step hides the settings", async ({
    page,
  }) => {
    await openDocument(page, 1);
    await openSidebar(page);
    const field = page.locator("#filename-template");
    await expect(field).toHaveValue("sheets-1.pdf");
    await loadCsv(page, "name\nAnn\nBo");
    await expect(field).toHaveValue("sheets-1_{{row}}.pdf");
    await field.fill("letters_{{name}}.pdf");
    await page.locator("#step-list textarea.csv-input").fill("name\nAnn\nBo\nCy");
    await page.evaluate(() => window.updateFilenameTemplate());
    await expect(field).toHaveValue("letters_{{name}}.pdf");

    const split = await page.evaluate(() => window.addStep("split").id);
    await expect(page.locator("#template-sidebar .auto-settings")).toBeHidden();
    await page.evaluate((stepId) => window.removeStep(stepId), split);
    await expect(page.locator("#template-sidebar .auto-settings")).toBeVisible();
    await expect(field).toHaveValue("letters_{{name}}.pdf");
  });
});

// Texts that would run if they ever became markup or handler code.
const HOSTILE = [
  `"><img src=x onerror="window.__pwned='attr'">`,
  `');window.__pwned='js';//`,
  `<svg onload="window.__pwned='svg'"></svg>`,
];

test("hostile step ids and texts stay text: every button hovered and clicked, nothing runs", async ({
  page,
  pageProblems,
}) => {
  await openDocument(page, 2);
  await openSidebar(page);
  // Dialogs are accepted, so the deletions happen and their questions come up.
  const dialogs = [];
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    dialog.accept().catch(() => {});
  });
  await page.evaluate((hostile) => {
    const [a, b, c] = hostile;
    const file = (name, kind) => ({
      name,
      type: kind === "pdf" ? "application/pdf" : "image/png",
      kind,
      data: new Blob(["%PDF"]),
    });
    window.automationCSVData = { headers: [a, b], rows: [{ [a]: c, [b]: c }] };
    const steps = [
      ["add-variables", { csvData: `${a},${b}\n${c},${c}` }],
      [
        "add-text",
        {
          text: a,
          page: 1,
          x: 10,
          y: 10,
          condition: { enabled: true, field: "csv", column: b, operator: "equals", value: c },
        },
      ],
      ["add-watermark", { text: b, opacity: 0.3, pages: c }],
      ["search-replace", { search: a, replace: c, replaceMode: "all" }],
      ["metadata", { title: c, author: a }],
      [
        "merge-pdfs",
        { files: [file(a, "pdf"), file(b, "image")], position: "after", afterPage: 1, imageFit: "native" },
      ],
      ["digital-sign", { certType: "custom", certFilename: c }],
      ["delete-pages", { pages: a }],
      ["add-field", { fieldType: b, label: a, page: 1 }],
      ["add-page", { count: 1, position: "after", afterPage: 1 }],
      ["split", { method: "ranges", ranges: b, filenamePattern: c }],
    ];
    window.automationWorkflow = steps.map(([type, config], index) => ({
      id: `${hostile[index % 3]}${index}`,
      type,
      config,
      elementIds: [],
    }));
    window.renderWorkflowList();
  }, HOSTILE);

  const list = page.locator("#step-list");
  await expect(list.locator(".step-card")).toHaveCount(11);
  await expect(list.locator(".step-card").nth(1).locator(".step-summary")).toHaveText(
    new RegExp(`^"${HOSTILE[0].slice(0, 20).replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\\.\\.\\." on Page 1 • if `),
  );
  await expect(list.locator(".step-card").nth(4).locator(".step-summary")).toHaveText(HOSTILE[2]);

  // Every card's panel opened with its condition on, then every button of
  // the sidebar hovered and clicked, the cards' delete buttons last. A
  // click may redraw a panel, so the buttons are found again after each one.
  const pressed = await page.evaluate(async () => {
    const hover = (node) => {
      for (const type of ["pointerover", "pointerenter", "mouseover", "mouseenter", "mousemove"]) {
        node.dispatchEvent(new MouseEvent(type, { bubbles: type !== "mouseenter" && type !== "pointerenter" }));
      }
    };
    const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
    const labels = [];
    const press = async (target) => {
      hover(target);
      labels.push(target.textContent);
      target.click();
      await settle();
    };
    const cards = () => [...document.querySelectorAll("#step-list .step-card")];
    // "Clear" empties what the other buttons act on: it is pressed after them.
    const own = (card, clears = false) =>
      [...card.querySelectorAll("button, [role=button]")].filter(
        (node) => !node.matches(".step-config-btn, .step-delete-btn") && (node.textContent === "Clear") === clears,
      );
    for (let index = 0; index < cards().length; index += 1) {
      if (cards()[index].querySelector(".step-config-panel").hidden)
        cards()[index].querySelector(".step-config-btn").click();
      const enable = cards()[index].querySelector(".condition-block input[type=checkbox]");
      if (enable && !enable.checked) enable.click();
      await settle();
      for (let position = 0; position < own(cards()[index]).length && position < 100; position += 1) {
        await press(own(cards()[index])[position]);
      }
      for (const target of own(cards()[index], true)) await press(target);
    }
    for (const target of document.querySelectorAll("#step-list .step-config-btn")) await press(target);
    for (const target of document.querySelectorAll(
      "#preview-section button, .template-sidebar-footer button, #template-exit-btn",
    )) {
      await press(target);
    }
    while (document.querySelector("#step-list .step-delete-btn")) {
      const target = document.querySelector("#step-list .step-delete-btn");
      hover(target);
      target.click();
      await settle();
    }
    return labels;
  });
  for (const label of [
    "Insert on Page",
    "Clear",
    "↑",
    "↓",
    "×",
    "Select",
    "Create Page(s) Now",
    "Update Preview",
    "Generate PDF",
  ]) {
    expect(pressed).toContain(label);
  }
  await expect(list.locator(".step-card")).toHaveCount(0);
  const seen = await page.evaluate(() => ({
    pwned: window.__pwned,
    handlers: [...document.querySelectorAll("*")].filter((node) =>
      [...node.attributes].some((attr) => attr.name.startsWith("on")),
    ).length,
    svg: document.querySelectorAll("#template-sidebar svg, #template-sidebar img[src='x']").length,
  }));
  expect(seen).toEqual({ pwned: undefined, handlers: 0, svg: 0 });
  expect(pageProblems.filter((problem) => problem.startsWith("page error"))).toEqual([]);
});

test("dragging the third card above the first makes it step 1 and renumbers its elements' badges", async ({ page }) => {
  await openDocument(page, 1);
  await openSidebar(page);
  const ids = await page.evaluate(() =>
    ["add-rectangle", "add-circle", "add-line"].map((type) => window.addStep(type).id),
  );
  // Each step placed its element at once; the badges carry the step numbers.
  const badges = () =>
    page.evaluate(
      (stepIds) =>
        stepIds.map((id) =>
          [...document.querySelectorAll("#pdf-container [data-automation-step-id]")]
            .filter((node) => node.dataset.automationStepId === id)
            .map((node) => node.dataset.stepNumber),
        ),
      ids,
    );
  await expect
    .poll(() => page.evaluate(() => window.automationWorkflow.map((step) => step.elementIds.length)))
    .toEqual([1, 1, 1]);
  await page.evaluate(() => window.__QUILLSPAN_TEST__.updateStepBadges());
  expect(await badges()).toEqual([["1"], ["2"], ["3"]]);

  await cards(page)
    .nth(2)
    .locator(".step-card-header")
    .dragTo(cards(page).nth(0).locator(".step-card-header"), { targetPosition: { x: 20, y: 2 } });
  await expect(cards(page).locator(".step-name")).toHaveText(["Line", "Rectangle", "Circle"]);
  await expect(cards(page).locator(".step-number")).toHaveText(["1", "2", "3"]);
  expect(await page.evaluate(() => window.automationWorkflow.map((step) => step.type))).toEqual([
    "add-line",
    "add-rectangle",
    "add-circle",
  ]);
  expect(await badges()).toEqual([["2"], ["3"], ["1"]]);
  await expect(page.locator("#step-list .step-drop-indicator")).toHaveCount(0);
  await expect(page.locator("#step-list")).not.toHaveClass(/\breordering\b/);
});

test.describe("page previews", () => {
  // Types `text` into `field` one key at a time; answers the time (ms) its input handling took in all.
  async function typingMs(page, field, text) {
    await field.fill("");
    await field.focus();
    return page.evaluate(
      async ([value]) => {
        const input = document.activeElement;
        let total = 0;
        for (let end = 1; end <= value.length; end += 1) {
          input.value = value.slice(0, end);
          const started = performance.now();
          input.dispatchEvent(new Event("input", { bubbles: true }));
          total += performance.now() - started;
        }
        return total;
      },
      [text],
    );
  }

  // Typing `text` is judged against typing `baseline`, a range of as many
  // keys that spans a few pages, in rounds taken in turn on the same page
  // (medians): handling that grew with the range's size would take far
  // longer. The field holds `text` afterwards.
  async function expectTypingLikeBaseline(page, field, text, baseline) {
    const base = [];
    const measured = [];
    for (let round = 0; round < 5; round += 1) {
      base.push(await typingMs(page, field, baseline));
      measured.push(await typingMs(page, field, text));
    }
    const median = (times) => times.sort((left, right) => left - right)[2];
    const floor = 0.1;
    expect(median(measured), `typing ${text} against ${baseline}`).toBeLessThanOrEqual(
      20 * Math.max(median(base), floor),
    );
  }

  test("Delete Pages 1-999999999 marks every page and answers each keystroke at once; an added first page shifts it", async ({
    page,
  }) => {
    await openDocument(page, 3);
    await openSidebar(page);
    const id = await page.evaluate(() => window.addStep("delete-pages").id);
    await page.evaluate((stepId) => window.toggleStepConfig(stepId), id);
    const field = page.locator("#step-list .step-config-panel input[placeholder='e.g., 1,3,5 or 2-4']");
    await expectTypingLikeBaseline(page, field, "1-999999999", "1-000000003");
    const marked = () =>
      page.evaluate(() =>
        [...document.querySelectorAll("#pdf-container .page")].map((box) =>
          box.classList.contains("marked-for-deletion"),
        ),
      );
    expect(await marked()).toEqual([true, true, true]);
    expect(await page.evaluate(() => window.automationWorkflow[0].config.pages)).toBe("1-999999999");
    await expect(cards(page).first().locator(".step-summary")).toHaveText("1-999999999");

    // Deletions run after an Add Page step inserted its page at the start: "2" is then the first shown page.
    await field.fill("2");
    expect(await marked()).toEqual([false, true, false]);
    await page.evaluate(() => window.updateStep(window.addStep("add-page").id, { position: "start" }));
    await page.evaluate(() => window.__QUILLSPAN_TEST__.updateDeletePageMarkers());
    expect(await marked()).toEqual([true, false, false]);
  });

  test("Rotate Pages sums its steps per page, labelled at the page's top right; a huge range is fast", async ({
    page,
  }) => {
    await openDocument(page, 3);
    await openSidebar(page);
    const [first] = await page.evaluate(() => {
      const one = window.addStep("rotate-pages");
      const two = window.addStep("rotate-pages");
      window.updateStep(two.id, { pages: "2", degrees: 180 });
      return [one.id, two.id];
    });
    await page.evaluate((stepId) => window.toggleStepConfig(stepId), first);
    const field = page
      .locator("#step-list .step-config-panel .config-group", { hasText: "Apply to Pages" })
      .locator("input");
    await expectTypingLikeBaseline(page, field, "999999999-2", "000000003-2");
    const labels = await page.evaluate(() =>
      [...document.querySelectorAll("#pdf-container .page")].map((box) =>
        box.classList.contains("marked-for-rotation") ? box.dataset.rotationLabel : null,
      ),
    );
    expect(labels).toEqual([null, "↻ 270°", "↻ 90°"]);
  });
});

test("an Add Page count above 100 is refused: the card is marked and no page is created", async ({ page }) => {
  await openDocument(page, 1);
  await openSidebar(page);
  const id = await page.evaluate(() => window.addStep("add-page").id);
  await page.evaluate((stepId) => window.toggleStepConfig(stepId), id);
  await page.locator("#step-list .config-group", { hasText: "Number of Pages to Add" }).locator("input").fill("101");
  await expect(cards(page).first()).toHaveClass(/\bhas-error\b/);
  await expect(cards(page).first().locator(".step-warning")).toHaveAttribute(
    "title",
    "Pages to add must be 100 or fewer",
  );
  const dialogs = recordDialogs(page);
  await page.getByRole("button", { name: "Create Page(s) Now" }).click();
  await expect.poll(() => dialogs).toEqual(["Pages to add must be 100 or fewer"]);
  await expect(page.locator("#pdf-container .page")).toHaveCount(1);
  expect(await page.evaluate(() => window.automationWorkflow[0].config.pagesCreated)).toBeUndefined();

  await page.locator("#step-list .config-group", { hasText: "Number of Pages to Add" }).locator("input").fill("2");
  await expect(cards(page).first()).not.toHaveClass(/\bhas-error\b/);
  await page.getByRole("button", { name: "Create Page(s) Now" }).click();
  await expect(page.locator("#pdf-container .page")).toHaveCount(3);
  await expect(page.locator("#step-list .config-success")).toHaveText("✓ 2 page(s) added to editor");
  expect(await page.evaluate(() => window.automationWorkflow[0].config.addedPages)).toEqual([2, 3]);
});

test("merge files are kept as the chosen Blobs: an undo snapshot passes them by reference; other files are refused", async ({
  page,
}) => {
  await openDocument(page, 1);
  await openSidebar(page);
  const id = await page.evaluate(() => window.addStep("merge-pdfs").id);
  await page.evaluate((stepId) => window.toggleStepConfig(stepId), id);
  const dialogs = recordDialogs(page);
  const big = Buffer.concat([Buffer.from("%PDF-1.7\n"), Buffer.alloc(2 * 1024 * 1024, 32)]);
  await page.locator("#step-list .step-config-panel input[type=file]").setInputFiles([
    { name: "big.pdf", mimeType: "application/pdf", buffer: big },
    { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("x") },
    { name: "logo.png", mimeType: "image/png", buffer: Buffer.from([137, 80, 78, 71]) },
  ]);
  await expect.poll(() => dialogs).toEqual(["Unsupported file type: notes.txt"]);
  await expect(page.locator("#step-list .merge-file-name")).toHaveText(["big.pdf", "logo.png"]);
  await expect(page.locator("#step-list .merge-file-kind")).toHaveText(["PDF", "Image"]);
  await expect(page.locator("#step-list .merge-image-fit")).toBeVisible();
  await expect(cards(page).first().locator(".step-summary")).toHaveText("2 files at end");
  const seen = await page.evaluate(async () => {
    const step = window.automationWorkflow[0];
    const { getCurrentState } = await import("/js/history/undo-state.js");
    const snapshot = getCurrentState();
    // A snapshot's time with the 2 MiB file against one with a one-byte
    // file in its place, rounds taken in turn (medians): passing by
    // reference costs the same for both, a copy grows with the size.
    const file = step.config.files[0];
    const data = file.data;
    const tiny = new Blob(["x"]);
    const timed = () => {
      const started = performance.now();
      getCurrentState();
      return performance.now() - started;
    };
    const withBig = [];
    const withTiny = [];
    for (let round = 0; round < 9; round += 1) {
      file.data = tiny;
      withTiny.push(timed());
      file.data = data;
      withBig.push(timed());
    }
    const median = (times) => times.sort((left, right) => left - right)[4];
    return {
      blobs: step.config.files.map((entry) => entry.data instanceof Blob),
      size: step.config.files[0].data.size,
      shared: snapshot.automationWorkflow[0].config.files[0].data === step.config.files[0].data,
      bigMs: median(withBig),
      tinyMs: median(withTiny),
    };
  });
  expect(seen).toMatchObject({ blobs: [true, true], size: big.length, shared: true });
  expect(seen.bigMs).toBeLessThanOrEqual(20 * Math.max(seen.tinyMs, 0.1));

  await page.locator("#step-list .merge-file").nth(1).getByRole("button", { name: "↑" }).click();
  await expect(page.locator("#step-list .merge-file-name")).toHaveText(["logo.png", "big.pdf"]);
  await page.locator("#step-list .merge-file").nth(0).getByRole("button", { name: "×" }).click();
  await expect(page.locator("#step-list .merge-file-name")).toHaveText(["big.pdf"]);
  await expect(page.locator("#step-list .merge-image-fit")).toHaveCount(0);
  await page.locator("#step-list .step-config-panel").getByRole("button", { name: "Clear", exact: true }).click();
  await expect(page.locator("#step-list .merge-empty")).toHaveText("No files selected");
  await expect(cards(page).first().locator(".step-warning")).toHaveAttribute(
    "title",
    "Select at least one file to merge",
  );
});

test("a condition switched to File size gets the operator = and the unit KB", async ({ page }) => {
  await openDocument(page, 1);
  await openSidebar(page);
  const id = await page.evaluate(() => window.addStep("compress").id);
  await page.evaluate((stepId) => window.toggleStepConfig(stepId), id);
  await page.locator("#step-list .condition-block").getByText("Enable condition").click();
  const field = page.locator("#step-list [data-condition-key=field]");
  await expect(field.locator("option")).toHaveText(["Page count", "File size", "Document text"]);
  await field.selectOption("file_size");
  await expect(page.locator("#step-list [data-condition-key=operator]")).toHaveValue("equals");
  await expect(page.locator("#step-list [data-condition-key=operator] option:checked")).toHaveText("=");
  await expect(page.locator("#step-list [data-condition-key=unit]")).toHaveValue("kb");
  await page.locator("#step-list [data-condition-key=value]").pressSequentially("12");
  await expect(page.locator("#step-list [data-condition-key=value]")).toBeFocused();
  await expect(cards(page).first().locator(".step-summary")).toHaveText("medium compression • if size = 12KB");
});

test.describe("what adding a step starts", () => {
  const cases = [
    ["add-image", { panel: "Select Image", pad: null, banner: false, placed: 0 }],
    [
      "add-signature",
      { panel: "Draw or upload a signature first", pad: "Add Your Signature", banner: false, placed: 0 },
    ],
    ["add-freehand", { panel: "Draw something first", pad: "Draw Freehand", banner: false, placed: 0 }],
    ["add-comment", { panel: null, pad: null, banner: "Click to place comment", placed: 0 }],
    ["add-table", { panel: null, pad: null, banner: false, placed: 1 }],
    ["metadata", { panel: null, pad: null, banner: false, placed: 0 }],
  ];
  for (const [type, expected] of cases) {
    test(`${type}: ${expected.pad ? "its panel and the pad" : expected.panel ? "its panel" : expected.banner ? "comment placement" : expected.placed ? "placed at once" : "only its card"}`, async ({
      page,
    }) => {
      await openDocument(page, 1);
      await openSidebar(page);
      await page.evaluate((stepType) => window.addStep(stepType), type);
      await expect(cards(page)).toHaveCount(1);
      const panel = cards(page).first().locator(".step-config-panel");
      if (expected.panel) await expect(panel).toContainText(expected.panel);
      else await expect(panel).toBeHidden();
      const pad = page.locator("#signature-modal");
      if (expected.pad) {
        await expect(pad).toBeVisible();
        await expect(page.locator("#signature-modal-title")).toHaveText(expected.pad);
      } else {
        await expect(pad).toBeHidden();
      }
      if (expected.banner) await expect(page.locator("#pending-action-text")).toHaveText(expected.banner);
      else await expect(page.locator("#automation-pending-action.visible")).toHaveCount(0);
      await expect
        .poll(() => page.evaluate(() => window.automationWorkflow[0].elementIds.length))
        .toBe(expected.placed);
    });
  }

  test("an unknown type adds nothing; a press on the sidebar's surface clears the element selection, a button press does not", async ({
    page,
  }) => {
    await openDocument(page, 1);
    await openSidebar(page);
    expect(await page.evaluate(() => window.addStep("no-such-step"))).toBeNull();
    await expect(cards(page)).toHaveCount(0);
    await page.evaluate(() => window.addStep("add-rectangle"));
    await expect
      .poll(() => page.evaluate(() => window.selectedElement?.classList.contains("pdf-shape") === true))
      .toBe(true);
    await page.locator("#template-generate-btn").dispatchEvent("mousedown");
    expect(await page.evaluate(() => window.selectedElement !== null)).toBe(true);
    await page.locator(".template-sidebar-header").dispatchEvent("mousedown");
    expect(await page.evaluate(() => window.selectedElement)).toBeNull();
  });
});

test("the preview row sits in the open Variables panel, and survives that panel closing and other panels opening", async ({
  page,
}) => {
  await openDocument(page, 1);
  await openSidebar(page);
  const id = await loadCsv(page, "name,city\nAnn,Oslo\nBo,Rome");
  const section = page.locator("#preview-section");
  const inVariablesPanel = () =>
    section.evaluate((node, stepId) => node.closest(".step-card")?.dataset.stepId === stepId, id);
  await expect(section).toBeVisible();
  expect(await inVariablesPanel()).toBe(true);
  const other = await page.evaluate(() => window.addStep("flatten").id);
  await page.evaluate((stepId) => window.toggleStepConfig(stepId), other);
  await expect(section).toBeVisible();
  expect(await section.evaluate((node) => node.parentElement.classList.contains("template-sidebar-body"))).toBe(true);
  await page.evaluate((stepId) => window.toggleStepConfig(stepId), id);
  await expect(section).toBeVisible();
  expect(await inVariablesPanel()).toBe(true);
  await page.evaluate((stepId) => window.toggleStepConfig(stepId), id);
  await expect(section).toHaveCount(1);
  await expect(section.locator("#preview-toggle")).toHaveText("Preview variable data");
});
