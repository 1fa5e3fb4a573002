// The "Run When" block at the end of a step's panel: the switch, and while
// it is on the field, operator, column, value, unit and case controls of
// the step's condition. The block is drawn again after every change,
// giving the focus back to the control that had it.

import {
  CONDITION_FIELD_OPTIONS,
  FILE_SIZE_UNIT_DIVISORS,
  getConditionOperatorOptions,
  getStepConditionConfig,
  isValuelessOperator,
} from "../conditions.js";
import { applyConditionChange } from "./condition-changes.js";
import { h } from "./dom.js";
import { findStep, getWorkflow, hasVariablesStep } from "./workflow.js";
import { updateStep } from "./step-store.js";
import { getAutomationCSVData } from "../../state/automation-state.js";
import { queryAll } from "../../dom.js";

const BLOCK_CLASS = "condition-block";

function select(key, options, value, onChange) {
  const node = h(
    "select",
    {
      className: "config-select condition-select",
      dataset: { conditionKey: key },
      on: { change: (event) => onChange(event.target.value) },
    },
    options.map(([optionValue, label]) => h("option", { value: optionValue, text: label })),
  );
  node.value = value;
  return node;
}

function input(key, type, value, placeholder, onInput, disabled = false) {
  return h("input", {
    type,
    className: "config-input condition-input",
    value,
    disabled,
    dataset: { conditionKey: key },
    attrs: { placeholder, spellcheck: "false" },
    on: { input: (event) => onInput(event.target.value) },
  });
}

function valueControls(step, condition) {
  const change = (changes) => updateStepCondition(step.id, changes);
  const value = String(condition.value ?? "");
  switch (condition.field) {
    case "csv": {
      const headers = getAutomationCSVData()?.headers ?? [];
      const column =
        headers.length > 0
          ? select(
              "column",
              [["", "Select column"], ...headers.map((name) => [name, name])],
              condition.column ?? "",
              (chosen) => change({ column: chosen }),
            )
          : input("column", "text", condition.column ?? "", "Column name", (text) => change({ column: text }));
      return [
        column,
        input(
          "value",
          "text",
          value,
          "Value",
          (text) => change({ value: text }),
          isValuelessOperator(condition.operator),
        ),
      ];
    }
    case "page_count":
      return [input("value", "number", value, "Pages", (text) => change({ value: text }))];
    case "file_size":
      return [
        input("value", "number", value, "Size", (text) => change({ value: text })),
        select(
          "unit",
          Object.entries(FILE_SIZE_UNIT_DIVISORS).map(([key, unit]) => [key, unit.label]),
          String(condition.unit ?? "kb").toLowerCase(),
          (unit) => change({ unit }),
        ),
      ];
    case "text_contains":
      return [input("value", "text", value, "Text to find", (text) => change({ value: text }))];
    default:
      return [];
  }
}

function caseControl(step, condition) {
  if (condition.field !== "csv" && condition.field !== "text_contains") return null;
  const box = h("input", {
    type: "checkbox",
    dataset: { conditionKey: "caseSensitive" },
    on: { change: (event) => updateStepCondition(step.id, { caseSensitive: event.target.checked }) },
  });
  box.checked = condition.caseSensitive === true;
  return h("label", { className: "config-check" }, [box, h("span", { text: "Case sensitive" })]);
}

/** The "Run When" block of `step`. */
export function renderConditionControls(step) {
  const condition = getStepConditionConfig(step, getWorkflow());
  const enable = h("input", {
    type: "checkbox",
    dataset: { conditionKey: "enabled" },
    on: { change: (event) => toggleStepCondition(step.id, event.target.checked) },
  });
  enable.checked = condition.enabled === true;
  const block = h("div", { className: BLOCK_CLASS, dataset: { stepId: step.id } }, [
    h("div", { className: "config-label", text: "Run When" }),
    h("label", { className: "config-check" }, [enable, h("span", { text: "Enable condition" })]),
  ]);
  if (!condition.enabled) return block;
  const fields = CONDITION_FIELD_OPTIONS.filter((option) => option.value !== "csv" || hasVariablesStep());
  const operators = getConditionOperatorOptions(condition.field);
  block.append(
    h("div", { className: "condition-controls" }, [
      select(
        "field",
        fields.map((option) => [option.value, option.label]),
        condition.field,
        (field) => updateStepCondition(step.id, { field }),
      ),
      select(
        "operator",
        operators.map((option) => [option.value, option.label]),
        condition.operator,
        (operator) => updateStepCondition(step.id, { operator }),
      ),
      valueControls(step, condition),
      caseControl(step, condition),
    ]),
  );
  return block;
}

function redrawBlock(step) {
  const old = queryAll(`#step-list .${BLOCK_CLASS}`).find((node) => node.dataset.stepId === step.id);
  if (!old) return;
  const active = document.activeElement;
  const key = active instanceof HTMLElement && old.contains(active) ? active.dataset.conditionKey : null;
  /** @type {[number, number] | null} */
  const selection =
    key && active instanceof HTMLInputElement && typeof active.selectionStart === "number"
      ? [active.selectionStart, active.selectionEnd]
      : null;
  const block = renderConditionControls(step);
  old.replaceWith(block);
  const again = key
    ? queryAll("[data-condition-key]", HTMLElement, block).find((node) => node.dataset.conditionKey === key)
    : null;
  if (!again) return;
  again.focus();
  if (selection && again instanceof HTMLInputElement) {
    try {
      again.setSelectionRange(...selection);
    } catch {
      // Number fields keep only the focus.
    }
  }
}

/** Applies `changes` to the condition of step `id` (see condition-changes.js) and redraws its block. */
export function updateStepCondition(id, changes) {
  const step = findStep(id);
  if (!step) return;
  const condition = getStepConditionConfig(step, getWorkflow());
  updateStep(id, { condition: applyConditionChange(condition, changes, hasVariablesStep()) });
  redrawBlock(step);
}

/** Switches the condition of step `id` on or off. */
export function toggleStepCondition(id, enabled) {
  updateStepCondition(id, { enabled: enabled === true });
}
