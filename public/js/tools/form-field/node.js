// The node of a form-field box: a block of class `box-preview` placed in
// screen px from its record (base px × the zoom), holding its type icon;
// dropdowns carry an edit hint, radio and check-box fields their label,
// the label's edit button and the + button of another option. Labels are
// set as text, never parsed as markup.

import { boxGeometry } from "../../view/element-geometry.js";
import { getFormFieldTypeIcon } from "./icons.js";
import { element } from "../../dom.js";

export const FIELD_NODE_CLASS = "box-preview";
/** Types whose fields form groups, with the label a new option gets. */
export const GROUP_LABELS = Object.freeze({ radio: "Option", checkbox: "Check item" });
const GROUP_TYPE_WORDS = Object.freeze({ radio: "radio", checkbox: "checkbox" });
const DROPDOWN_TITLE = "Double-click to edit options";
const LABEL_TITLE = "Double-click to edit label";
const LABEL_INDENT = Object.freeze({ radio: 28, checkbox: 26 });

/** True for the types whose fields have a label and options of a group. */
export function isGroupType(type) {
  return Object.hasOwn(GROUP_LABELS, type);
}

/** The label shown for `record`: its own, else the group type's default. */
export function shownLabel(record) {
  return typeof record.label === "string" ? record.label : (GROUP_LABELS[record.type] ?? "");
}

function button(className, text, title) {
  const node = element("button", { class: className }, text);
  node.type = "button";
  node.title = title;
  return node;
}

// A press on a control of the box must not start a drag of the box.
function onControl(node, handler) {
  node.addEventListener("mousedown", (event) => event.stopPropagation());
  node.addEventListener("click", (event) => {
    event.stopPropagation();
    handler();
  });
  node.addEventListener("touchend", (event) => {
    event.preventDefault();
    event.stopPropagation();
    handler();
  });
}

function addDropdownParts(node, actions) {
  node.title = DROPDOWN_TITLE;
  const hint = element("span", { class: "dropdown-edit-hint" }, "✎ Edit");
  hint.addEventListener("mousedown", (event) => event.stopPropagation());
  hint.addEventListener("click", (event) => {
    event.stopPropagation();
    actions.editOptions();
  });
  node.appendChild(hint);
  node.addEventListener("dblclick", () => actions.editOptions());
}

function addGroupParts(node, record, zoom, actions) {
  node.title = LABEL_TITLE;
  const label = element("span", { class: "form-field-label" }, shownLabel(record));
  label.style.paddingLeft = `${LABEL_INDENT[record.type]}px`;
  label.style.lineHeight = `${(Number(record.height) || 0) * zoom}px`;
  node.appendChild(label);
  // The label's line stays the box's height through resizes and zooms.
  if (typeof ResizeObserver === "function") {
    new ResizeObserver(() => {
      if (node.clientHeight > 0) label.style.lineHeight = `${node.clientHeight}px`;
    }).observe(node);
  }
  const edit = button("checkbox-edit-btn", "✎", "Edit label");
  onControl(edit, () => actions.editLabel(label));
  const add = button("add-option-btn", "+", `Add another ${GROUP_TYPE_WORDS[record.type]}`);
  onControl(add, () => actions.addOption());
  node.append(edit, add);
  node.addEventListener("dblclick", () => actions.editLabel(label));
  return label;
}

/**
 * A form-field node for `record` at `zoom`, not yet attached: geometry ×
 * zoom, element id, owner, rotation and the type icon. With `decorate`
 * (fields made by the picker and rebuilt ones; drawn fields have none),
 * dropdowns get their edit hint and title and radio and check-box fields
 * their label, edit and + buttons and title, wired to `actions`
 * {editOptions(), editLabel(labelNode), addOption()}.
 * @param {any} record
 * @param {number} zoom
 * @param {{decorate?: boolean, actions?: {editOptions: () => void, editLabel: (labelNode: HTMLElement) => void,
 *   addOption: () => void}}} [options]
 */
export function createFormFieldNode(record, zoom, { decorate = true, actions } = {}) {
  const node = element("div", { class: FIELD_NODE_CLASS });
  node.dataset.elementId = String(record.id);
  node.dataset.fieldType = record.type || "text";
  if (record.automationStepId) node.dataset.automationStepId = record.automationStepId;
  const { left, top, width, height } = boxGeometry(record, zoom);
  Object.assign(node.style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });
  if (Number(record.rotation)) node.style.transform = `rotate(${Number(record.rotation)}deg)`;
  const indicator = element("span", { class: "form-field-type-indicator" });
  indicator.innerHTML = getFormFieldTypeIcon(record.type);
  node.appendChild(indicator);
  if (decorate && record.type === "dropdown") addDropdownParts(node, actions);
  if (decorate && isGroupType(record.type)) addGroupParts(node, record, zoom, actions);
  return node;
}
