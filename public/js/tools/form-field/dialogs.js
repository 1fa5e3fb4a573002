// The two small dialogs of form fields: the dropdown options editor and the
// label editor of radio and check-box fields. Their bodies are built once;
// every text shown in them (options, labels) is set as an input's value,
// never parsed as markup. Cancel, the close button and a click on the
// backdrop close a dialog without change.

import { DROPDOWN_PLACEHOLDER_OPTIONS } from "../../elements/records.js";
import { markDocumentChanged } from "../../elements/editor-state.js";
import { make } from "../../dom.js";

const SHOWN = "visible";
const OPTIONS_MODAL_ID = "dropdown-options-modal";
const LABEL_MODAL_ID = "label-edit-modal";
const OPTION_PLACEHOLDER = "Option text...";
const FALLBACK_OPTIONS = Object.freeze(["Option 1"]);
const LABEL_TYPE_WORDS = Object.freeze({ radio: "Radio", checkbox: "Checkbox" });

/** The options a save keeps: the trimmed non-empty texts in order; ["Option 1"] when none is left. */
export function keptOptions(texts) {
  const kept = texts.map((text) => String(text ?? "").trim()).filter((text) => text !== "");
  return kept.length > 0 ? kept : [...FALLBACK_OPTIONS];
}

/** The heading of the label editor for a field of `type`. */
export function labelEditorHeading(type) {
  return `Edit ${LABEL_TYPE_WORDS[type] ?? "Checkbox"} Label`;
}

// The dialog's body and button row, made on first use.
function dialogParts(modal, build) {
  if (!modal.formParts) {
    const body = modal.querySelector(".modal-body");
    modal.formParts = build(body);
    modal.addEventListener("click", (event) => {
      if (event.target === modal) modal.formParts.cancel();
    });
    modal.querySelector(".close-btn")?.addEventListener("click", () => modal.formParts.cancel());
  }
  return modal.formParts;
}

function buttonRow(body, saveText, onCancel, onSave) {
  const row = make("div", { className: "modal-buttons" });
  const cancel = make("button", { type: "button", className: "clear-btn", textContent: "Cancel" });
  const save = make("button", { type: "button", className: "insert-btn", textContent: saveText });
  cancel.addEventListener("click", onCancel);
  save.addEventListener("click", onSave);
  row.append(cancel, save);
  body.after(row);
  return { cancel, save };
}

function optionRow(list, text) {
  const row = make("div", { className: "dropdown-option-row" });
  const input = make("input", { type: "text", className: "dropdown-option-input", placeholder: OPTION_PLACEHOLDER });
  input.value = text;
  const remove = make("button", {
    type: "button",
    className: "dropdown-option-remove",
    title: "Remove option",
    textContent: "×",
  });
  remove.addEventListener("click", () => row.remove());
  row.append(input, remove);
  list.appendChild(row);
  return input;
}

function buildOptionsBody(modal) {
  return (body) => {
    const list = make("div", { className: "dropdown-options-list" });
    const add = make("button", { type: "button", className: "dropdown-option-add", textContent: "+ Add Option" });
    add.addEventListener("click", () => optionRow(list, "").focus());
    body.append(list, add);
    const parts = { list, record: null };
    parts.cancel = () => modal.classList.remove(SHOWN);
    parts.save = () => {
      const texts = [...list.querySelectorAll(".dropdown-option-input")].map((input) => input.value);
      if (parts.record) parts.record.options = keptOptions(texts);
      markDocumentChanged();
      modal.classList.remove(SHOWN);
    };
    buttonRow(
      body,
      "Save",
      () => parts.cancel(),
      () => parts.save(),
    );
    return parts;
  };
}

/**
 * Opens the options editor of dropdown `record` (its node `node`, on page
 * `pageNum`): one input per option (the record's, else "Option 1" to
 * "Option 3"), each with a remove button. Save stores the kept options
 * (`keptOptions`) in the record's `options` and marks unsaved changes.
 */
export function openDropdownOptionsEditor(node, record) {
  const modal = document.getElementById(OPTIONS_MODAL_ID);
  if (!modal || !record) return;
  const parts = dialogParts(modal, buildOptionsBody(modal));
  parts.record = record;
  parts.list.replaceChildren();
  const options =
    Array.isArray(record.options) && record.options.length > 0 ? record.options : DROPDOWN_PLACEHOLDER_OPTIONS;
  for (const option of options) optionRow(parts.list, String(option));
  modal.classList.add(SHOWN);
}

function buildLabelBody(modal) {
  return (body) => {
    const input = make("input", { type: "text", className: "label-edit-input" });
    body.appendChild(input);
    const parts = { input, record: null, labelNode: null };
    parts.cancel = () => modal.classList.remove(SHOWN);
    parts.save = () => {
      const text = input.value.trim();
      if (parts.record) parts.record.label = text;
      if (parts.labelNode) parts.labelNode.textContent = text;
      markDocumentChanged();
      modal.classList.remove(SHOWN);
    };
    input.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        parts.save();
      } else if (event.key === "Escape") {
        event.preventDefault();
        parts.cancel();
      }
    });
    buttonRow(
      body,
      "Save",
      () => parts.cancel(),
      () => parts.save(),
    );
    return parts;
  };
}

/**
 * Opens the label editor of radio or check-box `record`, whose label node
 * is `labelNode`: the current label, focused and selected. Save stores the
 * trimmed text (empty allowed) in the record's `label` and the label node
 * and marks unsaved changes; Enter saves, Escape cancels.
 */
export function openLabelEditor(node, record, labelNode) {
  const modal = document.getElementById(LABEL_MODAL_ID);
  if (!modal || !record) return;
  const parts = dialogParts(modal, buildLabelBody(modal));
  Object.assign(parts, { record, labelNode });
  const heading = modal.querySelector("h3");
  if (heading) heading.textContent = labelEditorHeading(record.type);
  parts.input.value = typeof record.label === "string" ? record.label : (labelNode?.textContent ?? "");
  modal.classList.add(SHOWN);
  parts.input.focus();
  parts.input.select();
}
