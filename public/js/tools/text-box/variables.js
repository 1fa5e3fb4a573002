// The automation's variable button in the text bar: for a text box owned
// by an automation step while CSV data is loaded, a list of the CSV
// headers; choosing one inserts "{{header}}" at the caret.

import { markDocumentChanged } from "../../elements/editor-state.js";
import { findAutomationStepIdForElement } from "../../elements/element-kind.js";
import { findElementRecord } from "../../interaction/element-dom.js";
import { adjustTextareaSize } from "./fit.js";
import { getAutomationCSVData } from "../../state/automation-state.js";
import { byIdOrNull } from "../../dom.js";

const VISIBLE = "visible";
let target = null;

function csvHeaders() {
  const headers = getAutomationCSVData()?.headers;
  return Array.isArray(headers) ? headers.map(String) : [];
}

/** "{{" + header + "}}": the variable text a header stands for. */
export function variableToken(header) {
  return `{{${header}}}`;
}

function insertVariable(header) {
  const node = target;
  if (!node?.isConnected) return;
  const token = variableToken(header);
  const start = node.selectionStart ?? node.value.length;
  const end = node.selectionEnd ?? start;
  node.setRangeText(token, start, end, "end");
  node.focus();
  const { record } = findElementRecord(node);
  if (record) record.text = node.value;
  adjustTextareaSize(node, record);
  markDocumentChanged();
  byIdOrNull("toolbar-var-dropdown")?.classList.remove(VISIBLE);
}

function fillList(headers) {
  const list = byIdOrNull("toolbar-var-dropdown");
  list.replaceChildren(
    ...headers.map((header) => {
      const option = document.createElement("div");
      option.className = "var-option";
      option.textContent = header;
      // Pressing would move the focus (and the caret) out of the text box first.
      option.addEventListener("mousedown", (event) => event.preventDefault());
      option.addEventListener("click", () => insertVariable(header));
      return option;
    }),
  );
}

/**
 * Shows the variable group only when `node` is a text area owned by an
 * automation step and the CSV data has headers, filling the list with
 * one entry per header; otherwise hides it.
 */
export function updateToolbarVariableButton(node) {
  const group = byIdOrNull("variable-insert-group");
  if (!group) return;
  const isTextArea = node?.tagName === "TEXTAREA";
  const owner = isTextArea ? findAutomationStepIdForElement(node, findElementRecord(node).pageNum) : null;
  if (owner && !node.dataset.automationStepId) node.dataset.automationStepId = owner;
  const headers = csvHeaders();
  const shown = Boolean(owner) && headers.length > 0;
  group.hidden = !shown;
  target = shown ? node : null;
  if (shown) fillList(headers);
  else byIdOrNull("toolbar-var-dropdown")?.classList.remove(VISIBLE);
}

/** Binds the variable button (open and close the list) and closes the list on any click elsewhere. */
export function bindVariableButton() {
  const button = byIdOrNull("toolbar-variable-btn");
  const list = byIdOrNull("toolbar-var-dropdown");
  button?.addEventListener("mousedown", (event) => event.preventDefault());
  button?.addEventListener("click", (event) => {
    event.stopPropagation();
    list.classList.toggle(VISIBLE);
  });
  document.addEventListener("click", (event) => {
    if (!(event.target instanceof Element) || !event.target.closest("#variable-insert-group"))
      list?.classList.remove(VISIBLE);
  });
}
