// The configuration panels of the element steps: the placement group (the
// place button or the hint while content is missing, then the placed
// elements with their remove buttons) and each type's own fields. Content
// capture and placement belong to placement.

import { imageSource } from "../dom.js";
import { getElementsInfo } from "../element-infos.js";
import {
  clearFreehandForStep,
  clearImageForStep,
  clearSignatureForStep,
  openFreehandForStep,
  openSignatureForStep,
  uploadImageForStep,
  uploadSignatureForStep,
} from "../../placement/captured-content.js";
import { startStepPlacement } from "../../placement/place.js";
import { removeStepElement } from "../../placement/remove.js";
import {
  button,
  checkField,
  colorField,
  fileButton,
  group,
  h,
  hint,
  numberField,
  row,
  selectField,
  textField,
} from "./fields.js";
import { getAutomationCSVData } from "../../../state/automation-state.js";

const MARKUP_TYPES = new Set(["add-highlight", "add-strikethrough", "add-underline"]);
const MISSING_CONTENT = {
  "add-image": ["imageData", "Select an image first"],
  "add-signature": ["signatureData", "Draw or upload a signature first"],
  "add-freehand": ["signatureData", "Draw something first"],
};
const HIGHLIGHT_SWATCHES = ["#ffff00", "#90EE90", "#87CEEB", "#FFB6C1", "#FFA500"];
const LINE_SWATCHES = ["#ff0000", "#000000", "#3498db", "#2ecc71", "#FFA500"];

/**
 * The thumbnail of a placed element: its image, its shape's swatch and name, or its text.
 * @param {{ kind: string, data?: string, color?: string, label?: string }} preview
 */
function previewNode({ kind, data, color, label }) {
  if (kind === "image") return h("img", { className: "element-thumb", attrs: { src: imageSource(data), alt: "" } });
  if (kind === "shape") {
    const swatch = h("span", { className: "element-swatch" });
    swatch.style.background = color;
    return h("span", { className: "element-shape" }, [swatch, h("span", { text: label })]);
  }
  return h("span", { className: "element-text", text: label });
}

function placedElements(step) {
  const infos = getElementsInfo(step);
  if (infos.length === 0) return null;
  return h(
    "div",
    { className: "placed-elements" },
    infos.map((info) =>
      h("div", { className: "placed-element" }, [
        h("span", { className: "placed-element-page", text: `Page ${info.page}` }),
        previewNode(info.preview),
        button("×", {
          className: "placed-element-remove",
          title: "Remove",
          on: { click: () => removeStepElement(step.id, info.id, step.type) },
        }),
      ]),
    ),
  );
}

function placementGroup(step) {
  const missing = MISSING_CONTENT[step.type];
  const action =
    missing && !step.config[missing[0]]
      ? hint(missing[1])
      : button(MARKUP_TYPES.has(step.type) ? "Select Text" : "Insert on Page", {
          className: "config-btn config-btn-primary",
          on: { click: () => startStepPlacement(step.id, step.type) },
        });
  return h("div", { className: "config-group placement-group" }, [action, placedElements(step)]);
}

const size = (step, width, height) =>
  group(
    "Size",
    row([
      numberField(step, "width", { label: "W:", fallback: width, min: 1 }),
      numberField(step, "height", { label: "H:", fallback: height, min: 1 }),
    ]),
  );

function swatches(step, colors, { update, refresh }) {
  const current = String(step.config.color ?? colors[0]).toLowerCase();
  return group(
    "Color",
    row(
      colors.map((color) => {
        const swatch = button("", {
          className: "color-swatch",
          title: color,
          attrs: { "aria-label": color },
          on: {
            click: () => {
              update({ color });
              refresh();
            },
          },
        });
        swatch.style.background = color;
        swatch.classList.toggle("chosen", color.toLowerCase() === current);
        return swatch;
      }),
    ),
  );
}

function shapeFields(step, { refresh }) {
  const fillEnabled = Boolean(step.config.fillColor);
  return [
    size(step, 100, 80),
    group("Style", [
      row([
        colorField(step, "borderColor", { label: "Border:", fallback: "#3498db" }),
        numberField(step, "borderWidth", { label: "", fallback: 2, min: 0, max: 20 }),
      ]),
      row([
        colorField(step, "fillColor", { label: "Fill:", fallback: "#ffffff" }),
        checkField(step, "fillColor", {
          label: "Enable",
          checked: fillEnabled,
          toValue: (on) => (on ? "#ffffff" : null),
          onChange: refresh,
        }),
      ]),
    ]),
  ];
}

function imageFields(step) {
  if (!step.config.imageData) {
    const [, input] = fileButton("", { accept: "image/*", onFiles: (chosen) => uploadImageForStep(step.id, chosen) });
    const drop = h(
      "div",
      { className: "image-drop-box", attrs: { role: "button", tabindex: "0" }, on: { click: () => input.click() } },
      [
        h("div", { className: "image-drop-icon", text: "🖼" }),
        h("div", { className: "image-drop-title", text: "Select Image" }),
        h("div", { className: "image-drop-hint", text: "Click to choose an image file" }),
      ],
    );
    return [drop, input];
  }
  const [change, input] = fileButton("Change Image", {
    accept: "image/*",
    onFiles: (chosen) => uploadImageForStep(step.id, chosen),
  });
  return [
    group("Image", [
      h("img", { className: "config-image-preview", attrs: { src: imageSource(step.config.imageData), alt: "" } }),
      row([
        change,
        input,
        button("Clear", { className: "config-btn", on: { click: () => clearImageForStep(step.id) } }),
      ]),
    ]),
    size(step, 200, 150),
  ];
}

function signatureFields(step) {
  const [upload, input] = fileButton("Upload", {
    accept: "image/*",
    onFiles: (chosen) => uploadSignatureForStep(step.id, chosen),
  });
  const picture = step.config.signatureData
    ? h("img", { className: "config-image-preview", attrs: { src: imageSource(step.config.signatureData), alt: "" } })
    : hint("No signature yet");
  return [
    group("Signature", [
      picture,
      row([
        button("Draw", { className: "config-btn", on: { click: () => openSignatureForStep(step.id) } }),
        upload,
        input,
        step.config.signatureData
          ? button("Clear", { className: "config-btn", on: { click: () => clearSignatureForStep(step.id) } })
          : null,
      ]),
    ]),
    size(step, 150, 50),
  ];
}

function freehandFields(step) {
  const captured = Boolean(step.config.signatureData);
  return [
    group("Drawing", [
      captured ? hint("Drawing captured", "config-hint config-success") : hint("No drawing yet"),
      row([
        button("Draw", { className: "config-btn", on: { click: () => openFreehandForStep(step.id) } }),
        captured
          ? button("Clear", { className: "config-btn", on: { click: () => clearFreehandForStep(step.id) } })
          : null,
      ]),
    ]),
    group(
      "Style",
      row([
        colorField(step, "color", { label: "Color:", fallback: "#000000" }),
        numberField(step, "strokeWidth", { label: "Width:", fallback: 3, min: 1, max: 20 }),
      ]),
    ),
  ];
}

function textFields(step) {
  const hints = [hint("Click on placed text to select it, then use the toolbar to edit content, font, and style.")];
  if (getAutomationCSVData()?.headers?.length) {
    hints.push(
      h("div", { className: "config-hint" }, [
        "Use the ",
        h("b", { text: "+ Variable" }),
        " button in the toolbar to insert CSV variables.",
      ]),
    );
  }
  return hints;
}

const OWN_FIELDS = {
  "add-text": textFields,
  "add-rectangle": shapeFields,
  "add-circle": shapeFields,
  "add-line": (step) => [
    group(
      "Style",
      row([
        colorField(step, "color", { label: "Color:", fallback: "#3498db" }),
        numberField(step, "strokeWidth", { label: "Width:", fallback: 2, min: 1, max: 20 }),
      ]),
    ),
  ],
  "add-highlight": (step, edits) => [size(step, 100, 20), swatches(step, HIGHLIGHT_SWATCHES, edits)],
  "add-strikethrough": (step, edits) => [size(step, 100, 20), swatches(step, LINE_SWATCHES, edits)],
  "add-underline": (step, edits) => [size(step, 100, 20), swatches(step, LINE_SWATCHES, edits)],
  "add-redact": (step) => [size(step, 100, 20), hint("Place this over text you want to permanently black out.")],
  "add-field": (step) => [
    group(
      "Field Type",
      selectField(
        step,
        "fieldType",
        [
          ["text", "Text Input"],
          ["checkbox", "Checkbox"],
          ["dropdown", "Dropdown"],
          ["radio", "Radio Button"],
        ],
        { fallback: "text" },
      ),
    ),
    size(step, 150, 30),
    group("Label", textField(step, "label", { placeholder: "Field label" })),
  ],
  "add-table": (step) => [
    group(
      "Dimensions",
      row([
        numberField(step, "rows", { label: "Rows:", fallback: 3, min: 1, max: 50 }),
        numberField(step, "cols", { label: "Cols:", fallback: 3, min: 1, max: 20 }),
      ]),
    ),
    size(step, 300, 150),
  ],
  "add-image": imageFields,
  "add-signature": signatureFields,
  "add-freehand": freehandFields,
  "add-comment": () => [hint("Click on placed comments to edit their author and text")],
};
OWN_FIELDS["add-arrow"] = OWN_FIELDS["add-line"];

/** The panel content of an element step. */
export function elementPanel(step, edits) {
  return [placementGroup(step), ...(OWN_FIELDS[step.type]?.(step, edits) ?? [])];
}
