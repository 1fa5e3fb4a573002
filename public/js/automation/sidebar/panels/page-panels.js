// The configuration panels of the page steps: watermark, page numbers,
// rotation, crop, deletion, reordering and added pages. Deletion and
// rotation update their page previews as the fields change.

import { ADD_PAGE_DEFAULTS } from "../../step-types.js";
import { MAX_PAGES_TO_ADD } from "../../validation.js";
import { createAutomationPages, updateDeletePageMarkers, updateRotationPreview } from "../previews.js";
import { button, group, h, hint, numberField, row, selectField, textField } from "./fields.js";

const orDefault = (value, fallback) => (value === undefined || value === null ? fallback : value);

const pagesField = (step, options = {}) =>
  group(
    options.label ?? "Apply to Pages",
    textField(step, "pages", { fallback: "all", placeholder: options.placeholder, onChange: options.onChange }),
  );

function opacitySlider(step, update) {
  const opacity = Number(orDefault(step.config.opacity, 0.3));
  const shown = h("span", { className: "config-live-value", text: `${Math.round(opacity * 100)}%` });
  const slider = h("input", {
    type: "range",
    className: "config-range",
    value: opacity,
    attrs: { min: "0.1", max: "1", step: "0.1" },
    on: {
      input: (event) => {
        const value = Number.parseFloat(event.target.value);
        shown.textContent = `${Math.round(value * 100)}%`;
        update({ opacity: value });
      },
    },
  });
  return h("label", { className: "config-field" }, [
    h("span", { className: "config-field-label", text: "Opacity:" }),
    slider,
    shown,
  ]);
}

function watermark(step, { update }) {
  return [
    group("Watermark Text", textField(step, "text", { fallback: "WATERMARK" })),
    group("Style", [
      opacitySlider(step, update),
      row([numberField(step, "fontSize", { label: "Size:", fallback: 48, min: 12, max: 200 })]),
      row([
        h("label", { className: "config-field" }, [
          h("span", { className: "config-field-label", text: "Color:" }),
          h("input", {
            type: "color",
            className: "config-color",
            value: orDefault(step.config.color, "#888888"),
            on: { input: (event) => update({ color: event.target.value }) },
          }),
        ]),
      ]),
      row([numberField(step, "rotation", { label: "Rotation:", fallback: -45, min: -180, max: 180, suffix: "°" })]),
    ]),
    pagesField(step, { placeholder: "all, or 1,3,5 or 1-5" }),
  ];
}

function pageNumbers(step) {
  return [
    group(
      "Format",
      selectField(
        step,
        "format",
        [
          ["Page {n} of {total}", "Page 1 of 10"],
          ["{n}", "1"],
          ["{n} / {total}", "1 / 10"],
          ["- {n} -", "- 1 -"],
        ],
        { fallback: "Page {n} of {total}" },
      ),
    ),
    group(
      "Position",
      selectField(
        step,
        "position",
        [
          ["bottom-center", "Bottom Center"],
          ["bottom-left", "Bottom Left"],
          ["bottom-right", "Bottom Right"],
          ["top-center", "Top Center"],
          ["top-left", "Top Left"],
          ["top-right", "Top Right"],
        ],
        { fallback: "bottom-center" },
      ),
    ),
    group("Font Size", numberField(step, "fontSize", { fallback: 12, min: 8, max: 24 })),
    group("Start Number", numberField(step, "startNumber", { fallback: 1, min: 1 })),
    pagesField(step, { placeholder: "all, or 1,3,5" }),
  ];
}

function rotate(step) {
  return [
    group(
      "Rotation",
      selectField(
        step,
        "degrees",
        [
          ["90", "90° Clockwise"],
          ["180", "180°"],
          ["270", "90° Counter-clockwise"],
        ],
        { fallback: 90, parse: (value) => Number.parseInt(value, 10), onChange: updateRotationPreview },
      ),
    ),
    pagesField(step, { onChange: updateRotationPreview }),
    button("Update Preview", { className: "config-btn", on: { click: updateRotationPreview } }),
    hint("Pages will rotate visually. Elements added will appear in rotated position."),
  ];
}

function crop(step) {
  const margin = (key, label) => numberField(step, key, { label, fallback: 0, min: 0 });
  return [
    group("Crop Margins (pixels)", [
      row([margin("top", "Top:"), margin("bottom", "Bottom:")]),
      row([margin("left", "Left:"), margin("right", "Right:")]),
    ]),
    pagesField(step),
  ];
}

function deletePages(step) {
  return [
    group("Pages to Delete", [
      textField(step, "pages", { placeholder: "e.g., 1,3,5 or 2-4", onChange: updateDeletePageMarkers }),
      hint("Enter page numbers or ranges separated by commas"),
    ]),
    button("Update Preview", { className: "config-btn", on: { click: updateDeletePageMarkers } }),
    hint("Marked pages appear grayed out in the editor but can still receive elements"),
  ];
}

function reorderPages(step) {
  return [
    group("New Page Order", [
      textField(step, "newOrder", { placeholder: "e.g., 3,1,2,4,5" }),
      hint("Enter page numbers in desired order"),
    ]),
  ];
}

// Added pages shift which pages the deletions remove, so the markers follow.
function addPage(step, { refresh }) {
  const position = orDefault(step.config.position, ADD_PAGE_DEFAULTS.position);
  const created = Number(step.config.pagesCreated) >= 1;
  return [
    group(
      "Position",
      selectField(
        step,
        "position",
        [
          ["end", "At End"],
          ["start", "At Start"],
          ["after", "After Page..."],
        ],
        {
          fallback: "end",
          onChange: () => {
            refresh();
            updateDeletePageMarkers();
          },
        },
      ),
    ),
    position === "after"
      ? group(
          "After Page Number",
          numberField(step, "afterPage", { fallback: 1, min: 1, onChange: updateDeletePageMarkers }),
        )
      : null,
    group(
      "Number of Pages to Add",
      numberField(step, "count", { fallback: 1, min: 1, max: MAX_PAGES_TO_ADD, onChange: updateDeletePageMarkers }),
    ),
    group(
      "Page Size",
      selectField(
        step,
        "pageSize",
        [
          ["same", "Same as Document"],
          ["letter", "Letter (8.5x11)"],
          ["a4", "A4"],
          ["legal", "Legal"],
        ],
        { fallback: "same" },
      ),
    ),
    created
      ? hint(`✓ ${step.config.pagesCreated} page(s) added to editor`, "config-hint config-success")
      : h("div", { className: "config-group" }, [
          button("Create Page(s) Now", {
            className: "config-btn config-btn-primary",
            on: { click: () => createAutomationPages(step.id) },
          }),
          hint("Add page(s) to editor so you can add content to them"),
        ]),
  ];
}

export const PAGE_PANELS = Object.freeze({
  "add-watermark": watermark,
  "add-page-numbers": pageNumbers,
  "rotate-pages": rotate,
  "crop-pages": crop,
  "delete-pages": deletePages,
  "reorder-pages": reorderPages,
  "add-page": addPage,
});
