// The elements a step placed, as its configuration panel lists them: the
// records found in the step type's map (by the step's ids, or by the
// record naming the step), each with the page to show and a short preview.

import { elementMaps } from "../../elements/element-maps.js";
import { STEP_ELEMENT_MAPS } from "../../elements/kinds.js";
import { STEP_TYPES } from "../step-types.js";
import { queryAll } from "../../dom.js";

const TEXT_PREVIEW_LENGTH = 20;
const MARKUP_PREVIEW_LENGTH = 15;

function cut(text, length) {
  const value = String(text ?? "");
  return value.length > length ? `${value.slice(0, length)}...` : value;
}

// What the list shows for one record: {kind: "image", data} for pictures,
// {kind: "shape", color, label} for shapes, else {kind: "text", label}.
function previewOf(type, record) {
  switch (type) {
    case "add-image":
    case "add-signature":
    case "add-freehand":
      if (typeof record.data === "string" && record.data !== "") return { kind: "image", data: record.data };
      return {
        kind: "text",
        label: String(STEP_TYPES[type]?.content?.label ?? "Image"),
      };
    case "add-rectangle":
    case "add-circle":
    case "add-line":
    case "add-arrow":
      return {
        kind: "shape",
        color: String(record.borderColor ?? record.fillColor ?? ""),
        label: String(record.type ?? ""),
      };
    case "add-text":
      return { kind: "text", label: cut(record.text, TEXT_PREVIEW_LENGTH) };
    case "add-comment":
      return { kind: "text", label: record.text ? cut(record.text, TEXT_PREVIEW_LENGTH) : "Comment" };
    case "add-redact":
      return { kind: "text", label: "Redaction" };
    case "add-field":
      return { kind: "text", label: `${record.type ?? "text"}: ${record.label ?? ""}` };
    case "add-table":
      return { kind: "text", label: `${record.rows}×${record.cols}` };
    default:
      return { kind: "text", label: record.text ? cut(record.text, MARKUP_PREVIEW_LENGTH) : String(record.type ?? "") };
  }
}

// The 1-based place in the view of the page box that shows element `id`, or null.
function shownPagePosition(id) {
  const boxes = [...document.querySelectorAll("#pdf-container .page")];
  const index = boxes.findIndex((box) =>
    queryAll("[data-element-id]", HTMLElement, box).some((node) => node.dataset.elementId === String(id)),
  );
  return index === -1 ? null : index + 1;
}

/**
 * The elements of `step` as [{id, page, preview}], in the step's order
 * then any record that names the step. The step's `elementIds` are set to
 * the ids found: ids whose record is gone are dropped, records that name
 * the step are added.
 */
export function getElementsInfo(step) {
  const mapName = STEP_ELEMENT_MAPS[step?.type];
  if (!mapName) return [];
  const wanted = (step.elementIds ?? []).map(String);
  const found = new Map();
  for (const [page, records] of elementMaps[mapName] ?? []) {
    if (!Array.isArray(records)) continue;
    for (const record of records) {
      const id = String(record?.id);
      if (wanted.includes(id) || record?.automationStepId === step.id) found.set(id, { record, page });
    }
  }
  const order = [...wanted.filter((id) => found.has(id)), ...[...found.keys()].filter((id) => !wanted.includes(id))];
  step.elementIds = order;
  // A text box is listed at its page's visible position; other elements at the page their record is kept under.
  const textBoxes = mapName === "annotations";
  return order.map((id) => {
    const { record, page } = found.get(id);
    const shown = textBoxes ? shownPagePosition(id) : null;
    return { id, page: shown ?? page, preview: previewOf(step.type, record) };
  });
}
