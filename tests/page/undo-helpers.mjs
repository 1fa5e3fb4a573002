// Helpers of the undo, clipboard and shortcut tests: opening a fixture and
// registering stand-in node builders for element kinds whose tools are not
// part of these tests, so that records put into the maps get nodes.
import { openEditor } from "./support/fixtures.mjs";
import { chooseFiles, fixture, waitForPages } from "./open-helpers.mjs";

export const THREE_PAGES = fixture("text-3-pages.pdf");

/** Opens the editor with the 3-page text fixture and waits for its pages. */
export async function openThreePages(page) {
  await openEditor(page);
  await chooseFiles(page, [THREE_PAGES]);
  await waitForPages(page, 3);
}

/**
 * Registers builders for `blackBoxes` (a block) and `images` (an image that
 * appears only once loaded, after `imageDelayMs`, and only when the state
 * is still current) unless a tool registered its own. Each build is counted
 * in `window.__builds`.
 */
export async function registerStandInBuilders(page, { imageDelayMs = 0 } = {}) {
  await page.evaluate(async (delay) => {
    const { getElementNodeBuilder, registerElementNodeBuilder } = await import("/js/elements/node-builders.js");
    window.__builds = [];
    const place = (node, record, { zoom }) => {
      node.dataset.elementId = record.id;
      Object.assign(node.style, {
        position: "absolute",
        left: `${record.x * zoom}px`,
        top: `${record.y * zoom}px`,
        width: `${(record.width ?? 200) * zoom}px`,
        height: `${(record.height ?? 50) * zoom}px`,
      });
    };
    if (!getElementNodeBuilder("blackBoxes")) {
      registerElementNodeBuilder("blackBoxes", (record, context) => {
        window.__builds.push(record.id);
        const node = document.createElement("div");
        node.className = "black-box";
        node.style.background = "black";
        place(node, record, context);
        context.pageBox.appendChild(node);
        return node;
      });
    }
    if (!getElementNodeBuilder("images")) {
      registerElementNodeBuilder(
        "images",
        (record, context) =>
          new Promise((resolve) => {
            window.__builds.push(record.id);
            const node = document.createElement("img");
            node.className = "pdf-image";
            place(node, record, context);
            node.onload = () =>
              setTimeout(() => {
                if (!context.isCurrent()) return resolve(null);
                context.pageBox.appendChild(node);
                resolve(node);
              }, delay);
            node.src = record.data;
          }),
      );
    }
  }, imageDelayMs);
}

/** Puts a redaction-box record on original page `pageNum` and rebuilds its node; answers its id. */
export function addBlackBox(page, pageNum, { x = 50, y = 60, width = 80, height = 30 } = {}) {
  return page.evaluate(
    ([key, box]) => {
      window.saveUndoState();
      const id = window.generateId();
      const list = window.blackBoxes.get(key) ?? [];
      list.push({ id, ...box });
      window.blackBoxes.set(key, list);
      window.__QUILLSPAN_TEST__.rerenderAnnotations();
      return id;
    },
    [pageNum, { x, y, width, height }],
  );
}

/** The records of map `name` on original page `pageNum`, without node references. */
export function recordsOn(page, name, pageNum) {
  return page.evaluate(
    ([map, key]) =>
      (window[map].get(key) ?? []).map((record) => {
        const { textarea, ...plain } = record;
        return plain;
      }),
    [name, pageNum],
  );
}

/** The element nodes of class `className` on original page `pageNum`: id, left and top in px. */
export function nodesOn(page, className, pageNum) {
  return page.evaluate(
    ([name, key]) =>
      [...document.querySelectorAll(`#pdf-container .page[data-original-page="${key}"] .${name}`)].map((node) => ({
        id: node.dataset.elementId,
        left: parseFloat(node.style.left),
        top: parseFloat(node.style.top),
      })),
    [className, pageNum],
  );
}

/** Selects the element node with id `id` the way a click would. */
export function selectNode(page, id) {
  return page.evaluate((elementId) => {
    const node = document.querySelector(`[data-element-id="${elementId}"]`);
    if (typeof window.selectElement === "function") window.selectElement(node);
    else window.selectedElement = node;
  }, id);
}

/** Puts an image record (the green PNG fixture) on original page `pageNum` and rebuilds; answers its id. */
export function addImage(page, pageNum, dataUrl, { x = 30, y = 40 } = {}) {
  return page.evaluate(
    ([key, data, at]) => {
      window.saveUndoState();
      const id = window.generateId();
      const list = window.images.get(key) ?? [];
      list.push({ id, ...at, data, format: "png", width: 200, height: 100, rotation: 0 });
      window.images.set(key, list);
      window.__QUILLSPAN_TEST__.rerenderAnnotations();
      return id;
    },
    [pageNum, dataUrl, { x, y }],
  );
}

/** Runs undo (or redo) once in the page and answers whether it did a step. */
export function step(page, name = "undo") {
  return page.evaluate((action) => window.__QUILLSPAN_TEST__[action](), name);
}

/** The original page numbers of the page boxes, in on-screen order. */
export function shownPages(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#pdf-container .page")].map((box) => Number(box.dataset.originalPage)),
  );
}

const SHAPE_REGISTRATION = 'registerElementTool("shapes", {';

/**
 * Opens the three pages again with the shape tool's registration left out
 * of the served page bundle, so that shape records have no node builder
 * (as when a tool failed to register). Throws when the bundle no longer
 * holds the registration.
 */
export async function openThreePagesWithoutShapeBuilder(page) {
  await page.route("**/js/editor.js", async (route) => {
    const response = await route.fetch();
    const body = await response.text();
    if (!body.includes(SHAPE_REGISTRATION)) throw new Error("the page bundle no longer registers the shape tool");
    await route.fulfill({ response, body: body.replace(SHAPE_REGISTRATION, '((..._) => {})("shapes", {') });
  });
  await openThreePages(page);
  const left = await page.evaluate(async () =>
    (await import("/js/elements/node-builders.js")).getElementNodeBuilder("shapes"),
  );
  if (left !== undefined) throw new Error("the shape tool registered its node builder all the same");
}
