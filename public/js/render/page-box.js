// One page box of the page area: the canvas in its wrapper, the text layer
// and the form layer, sized to the page at zoom 1 (base px).

import { markDocumentChanged } from "../elements/editor-state.js";
import { SimpleLinkService } from "./link-service.js";
import { getPdfjsLib } from "./pdfjs-setup.js";

/** Served folder of the library's annotation icons (sticky notes). */
const ANNOTATION_IMAGES_PATH = "/web/images/";
const linkService = new SimpleLinkService();

function px(value) {
  return `${value}px`;
}

/** Sets the CSS width and height of every node in `nodes` to `width` x `height` px. */
export function setCssSize(nodes, width, height) {
  for (const node of nodes) {
    if (!node) continue;
    node.style.width = px(width);
    node.style.height = px(height);
  }
}

/**
 * Builds the nodes of one page box (not yet attached). `pageNumber` is both
 * its visible and its original number; `cssViewport` the page at zoom 1;
 * `modeClass` the class the active tool asks for; `scaleFactor` CSS px per
 * point. Answers {box, wrapper, canvas, textLayer, annotationLayer}.
 */
export function createPageBox({ pageNumber, cssViewport, modeClass, scaleFactor }) {
  const box = document.createElement("div");
  box.className = `page ${modeClass}`;
  box.dataset.pageNum = String(pageNumber);
  box.dataset.originalPage = String(pageNumber);
  box.style.setProperty("--scale-factor", String(scaleFactor));
  // Pages far from the visible area skip their styling, layout and
  // painting (their size is set explicitly), so a long document costs the
  // window no more per page than a short one.
  box.style.contentVisibility = "auto";

  const wrapper = document.createElement("div");
  wrapper.className = "canvasWrapper";
  const canvas = document.createElement("canvas");
  canvas.style.background = "white";
  canvas.style.display = "block";
  wrapper.appendChild(canvas);

  const textLayer = document.createElement("div");
  textLayer.className = "textLayer";
  const annotationLayer = document.createElement("div");
  annotationLayer.className = "annotationLayer";

  const { width, height } = cssViewport;
  setCssSize([box, wrapper, canvas], width, height);
  canvas.dataset.baseWidth = String(width);
  canvas.dataset.baseHeight = String(height);
  return { box, wrapper, canvas, textLayer, annotationLayer };
}

// A widget's text input and a list's choice fire "input"; a check box or
// radio button fires "change" (and "input" in some engines).
const FORM_EDIT_EVENTS = ["input", "change"];
const markFormEdit = () => markDocumentChanged();

/**
 * Renders the library's form layer of `page` from its `annotations` into
 * `container`: live form widgets whose typed values go to the document's
 * annotation storage, link areas, and the popups of other annotations.
 * Typing into a widget, choosing a value and ticking a box mark the
 * document changed (they are work the export keeps), though they take no
 * undo step. Rejects when the library fails.
 */
export async function buildAnnotationLayer(page, annotations, cssViewport, container, annotationStorage) {
  const { AnnotationLayer } = getPdfjsLib();
  const viewport = cssViewport.clone({ dontFlip: true });
  const layer = new AnnotationLayer({
    div: container,
    page,
    viewport,
    linkService,
    annotationStorage,
    accessibilityManager: null,
    annotationCanvasMap: null,
    annotationEditorUIManager: null,
    structTreeLayer: null,
    commentManager: null,
  });
  await layer.render({
    viewport,
    div: container,
    annotations,
    page,
    linkService,
    annotationStorage,
    downloadManager: undefined,
    imageResourcesPath: ANNOTATION_IMAGES_PATH,
    renderForms: true,
    enableScripting: false,
    hasJSActions: false,
    fieldObjects: null,
  });
  for (const type of FORM_EDIT_EVENTS) container.addEventListener(type, markFormEdit);
  return layer;
}

/**
 * Sets `--total-scale-factor` of `box`: its canvas's width at zoom 1 (the
 * stored base width, else its CSS width) over the page's width in points at
 * `rotation` (the page's own plus the user's). The layers are sized by this
 * factor at zoom 1 and the zoom scales them by a transform, so the factor
 * must not carry the zoom as well.
 */
export function setTotalScaleFactor(box, page, rotation) {
  const canvas = box.querySelector("canvas");
  if (!canvas || !page) return;
  const widthPoints = page.getViewport({ scale: 1, rotation }).width;
  const cssWidth =
    Number(canvas.dataset.baseWidth) || parseFloat(canvas.style.width) || canvas.getBoundingClientRect().width;
  if (widthPoints > 0 && cssWidth > 0) box.style.setProperty("--total-scale-factor", String(cssWidth / widthPoints));
}
