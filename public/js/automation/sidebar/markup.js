// The sidebar's markup, built once at start-up: header, add-step menu,
// the scrolling body (preview row, step list, empty state) and the footer
// (workflow file buttons, output settings, notice, run button). Only
// structure here; the behaviour is bound by the modules that own it.

import { ADD_STEP_MENU } from "./menu-entries.js";
import { button, h } from "./dom.js";

export const SIDEBAR_ID = "template-sidebar";
export const DEFAULT_FILENAME_TEMPLATE = "quillspan_output.pdf";

function header(doc) {
  return h(
    "div",
    { className: "template-sidebar-header" },
    [
      h("h3", { className: "template-sidebar-title", text: "Automate" }, [], doc),
      button(
        "×",
        { id: "template-exit-btn", className: "template-exit-btn", title: "Close", attrs: { "aria-label": "Close" } },
        doc,
      ),
    ],
    doc,
  );
}

function menuEntry({ label, type, id }, desktopHost, doc) {
  const props = { className: "add-step-option", dataset: { stepType: type } };
  if (id) {
    props.id = id;
    // Under the desktop host only; recognition also shows it there.
    props.hidden = !desktopHost;
  }
  return button(label, props, doc);
}

function addArea(desktopHost, doc) {
  const sections = ADD_STEP_MENU.map((section) =>
    h(
      "div",
      { className: "add-step-section" },
      [
        h("div", { className: "add-step-section-title", text: section.title }, [], doc),
        section.entries.map((entry) => menuEntry(entry, desktopHost, doc)),
      ],
      doc,
    ),
  );
  return h(
    "div",
    { className: "add-step-area" },
    [
      button("+ Add Step", { id: "add-step-btn", className: "add-step-btn" }, doc),
      h("div", { id: "add-step-menu", className: "add-step-menu", hidden: true }, sections, doc),
    ],
    doc,
  );
}

function previewSection(doc) {
  return h(
    "div",
    { id: "preview-section", className: "preview-section", hidden: true },
    [
      button("Preview variable data", { id: "preview-toggle", className: "preview-toggle" }, doc),
      h(
        "div",
        { id: "preview-nav", className: "preview-nav hidden" },
        [
          button("‹", { id: "preview-prev", className: "preview-arrow", title: "Previous row" }, doc),
          h("span", { id: "row-indicator", className: "row-indicator" }, [], doc),
          button("›", { id: "preview-next", className: "preview-arrow", title: "Next row" }, doc),
        ],
        doc,
      ),
    ],
    doc,
  );
}

function outputRadio(value, label, checked, doc) {
  const input = h("input", { type: "radio", value, attrs: { name: "output-mode" } }, [], doc);
  input.checked = checked;
  return h("label", { className: "output-option" }, [input, h("span", { text: label }, [], doc)], doc);
}

function footer(doc) {
  const importInput = h(
    "input",
    {
      id: "workflow-import-input",
      type: "file",
      hidden: true,
      attrs: { accept: "application/json,.json" },
    },
    [],
    doc,
  );
  const filename = h(
    "input",
    {
      id: "filename-template",
      className: "filename-template",
      type: "text",
      value: DEFAULT_FILENAME_TEMPLATE,
      attrs: { placeholder: "Filename pattern", spellcheck: "false" },
    },
    [],
    doc,
  );
  return h(
    "div",
    { className: "template-sidebar-footer" },
    [
      h(
        "div",
        { className: "workflow-file-buttons" },
        [
          button("Import workflow", { id: "workflow-import-btn", className: "workflow-file-btn" }, doc),
          button("Export workflow", { id: "workflow-export-btn", className: "workflow-file-btn" }, doc),
          importInput,
        ],
        doc,
      ),
      h(
        "div",
        { className: "auto-settings" },
        [
          filename,
          h(
            "div",
            { id: "auto-output-toggle", className: "auto-output-toggle", hidden: true },
            [outputRadio("separate", "Separate", true, doc), outputRadio("combined", "Merge", false, doc)],
            doc,
          ),
        ],
        doc,
      ),
      h("div", { id: "csv-notice", className: "csv-notice", hidden: true }, [], doc),
      button("▶ Run", { id: "template-generate-btn", className: "template-generate-btn" }, doc),
    ],
    doc,
  );
}

/**
 * Builds the sidebar (hidden until it gets the class `visible`) and adds it
 * to the body. `desktopHost` shows the OCR entry. Answers the sidebar node.
 */
export function buildSidebar({ desktopHost = false, doc = document } = {}) {
  const existing = doc.getElementById(SIDEBAR_ID);
  if (existing) return existing;
  const sidebar = h(
    "aside",
    { id: SIDEBAR_ID, className: "template-sidebar pro-console", attrs: { "aria-label": "Automate" } },
    [
      header(doc),
      addArea(desktopHost, doc),
      h(
        "div",
        { className: "template-sidebar-body" },
        [
          previewSection(doc),
          h("div", { id: "step-list", className: "step-list" }, [], doc),
          h("div", { id: "workflow-empty", className: "workflow-empty", text: "No steps yet" }, [], doc),
        ],
        doc,
      ),
      footer(doc),
    ],
    doc,
  );
  doc.body.appendChild(sidebar);
  return sidebar;
}
