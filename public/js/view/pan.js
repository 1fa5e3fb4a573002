// Panning: dragging the page area with the primary button scrolls it when
// its content is larger than itself. Presses on element nodes, handles,
// delete buttons and the page layers are theirs, so a pan starts from the
// area around the pages.

import { ELEMENT_SELECTOR, HANDLE_SELECTOR } from "../elements/selectors.js";
import { getIsPanning, setIsPanning } from "../state/loaded-state.js";
import { pageArea } from "./page-area.js";

const PRIMARY_BUTTON = 0;
// Presses on these belong to the element tools, the text layer or the form
// layer: every element node (the kind table's classes), its handles and
// delete button.
const NOT_PANNABLE = `${ELEMENT_SELECTOR}, ${HANDLE_SELECTOR}, .delete-button, .annotationLayer, .textLayer`;

const start = { x: 0, y: 0 };

function contentIsLarger(area) {
  return area.scrollWidth > area.clientWidth || area.scrollHeight > area.clientHeight;
}

function onPress(event) {
  const area = event.currentTarget;
  if (event.button !== PRIMARY_BUTTON || !contentIsLarger(area)) return;
  if (event.target instanceof Element && event.target.closest(NOT_PANNABLE)) return;
  setIsPanning(true);
  start.x = event.clientX + area.scrollLeft;
  start.y = event.clientY + area.scrollTop;
  area.style.cursor = "grabbing";
  // The press keeps its default (a focused field still loses focus); only
  // text selection is held off while the pan runs.
  document.body.style.userSelect = "none";
}

function onMove(event) {
  if (!getIsPanning()) return;
  const area = pageArea();
  if (!area) return;
  event.preventDefault();
  area.scrollLeft = start.x - event.clientX;
  area.scrollTop = start.y - event.clientY;
}

function onRelease() {
  for (const guide of document.querySelectorAll("#pdf-container .alignment-guide")) guide.remove();
  if (!getIsPanning()) return;
  setIsPanning(false);
  document.body.style.userSelect = "";
  const area = pageArea();
  if (area) area.style.cursor = "";
}

/** Installs panning on the page area (once per page life). */
export function installPanning() {
  const area = pageArea();
  if (!area) return;
  area.addEventListener("mousedown", onPress);
  document.addEventListener("mousemove", onMove);
  document.addEventListener("mouseup", onRelease);
}
