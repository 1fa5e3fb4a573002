// The building blocks of the configuration panels: labelled groups, rows,
// and fields bound to one key of a step's configuration. A field shows the
// stored value, or the type's default while the step lacks it, and hands
// every change to `updateStep`. Number fields pass an integer (a blank
// field passes NaN, which validation reports).

import { button, h } from "../dom.js";
import { updateStep } from "../step-store.js";

const orDefault = (value, fallback) => (value === undefined || value === null ? fallback : value);

/** A group with a small-capitals heading. */
export function group(label, children) {
  return h("div", { className: "config-group" }, [
    label ? h("div", { className: "config-label", text: label }) : null,
    children,
  ]);
}

/** A row of inline fields. */
export function row(children) {
  return h("div", { className: "config-row" }, children);
}

/** A grey hint line. */
export function hint(text, className = "config-hint") {
  return h("div", { className, text });
}

function labelled(label, input) {
  return label
    ? h("label", { className: "config-field" }, [h("span", { className: "config-field-label", text: label }), input])
    : input;
}

/** Reads an input's text as an integer; blank or not a number gives NaN. */
export function integerOf(text) {
  return Number.parseInt(String(text ?? ""), 10);
}

/**
 * A number field for `key` of `step`: `min`, `max`, `fallback` (shown while
 * absent), `suffix`, `onChange` after the update.
 * @param {{ id: string, config: Record<string, any> }} step
 * @param {string} key
 * @param {{ label?: string, min?: number, max?: number, fallback?: number, suffix?: string, onChange?: () => void, placeholder?: string }} [options]
 */
export function numberField(step, key, { label, min, max, fallback, suffix, onChange, placeholder } = {}) {
  const input = h("input", {
    type: "number",
    className: "config-input config-number",
    value: orDefault(step.config[key], fallback),
    attrs: { min, max, placeholder },
    on: {
      input: (event) => {
        updateStep(step.id, { [key]: integerOf(event.target.value) });
        onChange?.();
      },
    },
  });
  return labelled(
    label,
    suffix ? h("span", { className: "config-suffix-wrap" }, [input, h("span", { text: suffix })]) : input,
  );
}

/**
 * A text field for `key` of `step`; `type` "password" hides it.
 * @param {{ id: string, config: Record<string, any> }} step
 * @param {string} key
 * @param {{ label?: string, placeholder?: string, fallback?: string, type?: string, onChange?: () => void, className?: string }} [options]
 */
export function textField(step, key, { label, placeholder, fallback = "", type = "text", onChange, className } = {}) {
  const input = h("input", {
    type,
    className: `config-input${className ? ` ${className}` : ""}`,
    value: orDefault(step.config[key], fallback),
    attrs: { placeholder, spellcheck: "false", autocomplete: type === "password" ? "new-password" : "off" },
    on: {
      input: (event) => {
        updateStep(step.id, { [key]: event.target.value });
        onChange?.();
      },
    },
  });
  return labelled(label, input);
}

/**
 * A colour field for `key` of `step`.
 * @param {{ id: string, config: Record<string, any> }} step
 * @param {string} key
 * @param {{ label?: string, fallback?: string }} [options]
 */
export function colorField(step, key, { label, fallback } = {}) {
  const input = h("input", {
    type: "color",
    className: "config-color",
    value: orDefault(step.config[key], fallback),
    on: { input: (event) => updateStep(step.id, { [key]: event.target.value }) },
  });
  return labelled(label, input);
}

/**
 * A selection for `key` of `step` from `options` ([value, label] pairs);
 * `parse` turns the chosen text into the stored value; `onChange` runs after.
 * @param {{ id: string, config: Record<string, any> }} step
 * @param {string} key
 * @param {[string, string][]} options
 * @param {{ label?: string, fallback?: string | number, parse?: (value: string) => unknown, onChange?: () => void }} [settings]
 */
export function selectField(step, key, options, { label, fallback, parse = (value) => value, onChange } = {}) {
  const current = String(orDefault(step.config[key], fallback));
  const select = h(
    "select",
    {
      className: "config-select",
      on: {
        change: (event) => {
          updateStep(step.id, { [key]: parse(event.target.value) });
          onChange?.();
        },
      },
    },
    options.map(([value, text]) => h("option", { value, text })),
  );
  select.value = current;
  return labelled(label, select);
}

/**
 * A check box for `key` of `step`; `fallback` while absent, `toValue` maps the box to the stored value.
 * @param {{ id: string, config: Record<string, any> }} step
 * @param {string} key
 * @param {{ label?: string, fallback?: boolean, checked?: boolean, toValue?: (on: boolean) => unknown, onChange?: () => void }} [options]
 */
export function checkField(step, key, { label, fallback = false, checked, toValue = (on) => on, onChange } = {}) {
  const input = h("input", {
    type: "checkbox",
    on: {
      change: (event) => {
        updateStep(step.id, { [key]: toValue(event.target.checked) });
        onChange?.();
      },
    },
  });
  input.checked = checked ?? Boolean(orDefault(step.config[key], fallback));
  return h("label", { className: "config-check" }, [input, h("span", { text: label })]);
}

/**
 * A text area for `key` of `step`.
 * @param {{ id: string, config: Record<string, any> }} step
 * @param {string} key
 * @param {{ placeholder?: string, className?: string, onInput?: (text: string) => void, onBlur?: () => void, id?: string }} [options]
 */
export function textArea(step, key, { placeholder, className = "config-textarea", onInput, onBlur, id } = {}) {
  return h("textarea", {
    className,
    id,
    value: step.config[key] ?? "",
    attrs: { placeholder, spellcheck: "false" },
    on: { input: (event) => onInput(event.target.value), ...(onBlur ? { blur: onBlur } : {}) },
  });
}

/**
 * A hidden file choice opened by a visible button `label`.
 * @param {string} label
 * @param {{ accept?: string, multiple?: boolean, onFiles?: (input: HTMLInputElement) => void, className?: string }} [options]
 */
export function fileButton(label, { accept, multiple = false, onFiles, className = "config-btn" } = {}) {
  const input = h("input", { type: "file", hidden: true, attrs: { accept, multiple } });
  input.addEventListener("change", () => onFiles(input));
  const trigger = button(label, { className, on: { click: () => input.click() } });
  return [trigger, input];
}

export { button, h };
