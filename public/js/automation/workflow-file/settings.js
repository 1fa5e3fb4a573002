// The sidebar's output settings kept in local storage: the output mode and
// the file-name pattern, stored on every user change and read at start-up.

import { updateGenerateButton } from "../sidebar/output.js";
import { byIdOrNull } from "../../dom.js";

const SETTINGS_KEY = "automationSettings";
const OUTPUT_MODES = new Set(["separate", "combined"]);

/** @param {Document} doc */
const radios = (doc) =>
  [...doc.querySelectorAll('input[name="output-mode"]')].filter((node) => node instanceof HTMLInputElement);

/** Stores the checked output mode ("separate" when none is) and the file-name field's text. */
export function saveSettings() {
  const doc = document;
  const checked = radios(doc).find((radio) => radio.checked);
  const record = {
    outputMode: OUTPUT_MODES.has(checked?.value) ? checked.value : "separate",
    filenameTemplate: byIdOrNull("filename-template", HTMLInputElement, doc)?.value ?? "",
  };
  try {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify(record));
  } catch (error) {
    console.warn("[automation] The output settings could not be stored:", error?.name ?? error);
  }
}

/** Applies the stored settings when present and readable: the mode's radio and a non-empty pattern. */
export function loadSettings() {
  let record = null;
  try {
    record = JSON.parse(localStorage.getItem(SETTINGS_KEY) ?? "null");
  } catch {
    return;
  }
  if (!record || typeof record !== "object") return;
  const radio = radios(document).find((candidate) => candidate.value === record.outputMode);
  if (radio) radio.checked = true;
  const field = /** @type {HTMLInputElement | null} */ (document.getElementById("filename-template"));
  if (field && typeof record.filenameTemplate === "string" && record.filenameTemplate !== "")
    field.value = record.filenameTemplate;
}

/** Stores the settings on every user change of an output radio or the file-name field. */
export function bindSettings() {
  const doc = document;
  doc.addEventListener("change", (event) => {
    if (event.target instanceof HTMLInputElement && event.target.name === "output-mode") {
      saveSettings();
      updateGenerateButton();
    }
  });
  doc.addEventListener("input", (event) => {
    if (event.target instanceof HTMLElement && event.target.id === "filename-template") saveSettings();
  });
}
