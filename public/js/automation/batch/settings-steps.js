// The settings steps of one document: the watermark and page-number steps
// set the editor's settings objects (shared with the export) for the row,
// and the run keeps copies to draw on the final pages while the editor's
// own drawing is off for the build. The snapshot puts everything back.

import { elementMaps } from "../../elements/element-maps.js";
import { pageNumberSettings, watermarkSettings } from "../../tools/page-settings/settings.js";
import { getIsPasswordProtected, setIsPasswordProtected } from "../../state/page-settings.js";
import { substituteVariables } from "../variables.js";
import { firstOfType } from "../step-types.js";

const orDefault = (value, fallback) => (value === undefined || value === null || value === "" ? fallback : value);

function replaceObject(target, saved) {
  for (const key of Object.keys(target)) if (!Object.hasOwn(saved, key)) delete target[key];
  Object.assign(target, saved);
}

function takeSnapshot() {
  const passwordField = /** @type {HTMLInputElement | null} */ (document.getElementById("pdf-password"));
  return {
    watermark: { ...watermarkSettings },
    pageNumbers: { ...pageNumberSettings },
    pageRotations: new Map(elementMaps.pageRotations),
    isPasswordProtected: getIsPasswordProtected(),
    passwordText: passwordField ? passwordField.value : null,
  };
}

/**
 * Applies the first active watermark and page-number steps of `steps` for
 * `row`. Answers {snapshot, watermark, watermarkPages, pageNumbers,
 * pageNumberPages}: the settings to draw after the build (null when the
 * step is not active), while the editor's own drawing of them is off.
 */
export function applyAutomationSettings(steps, row) {
  const snapshot = takeSnapshot();
  const result = { snapshot, watermark: null, watermarkPages: "all", pageNumbers: null, pageNumberPages: "all" };
  const watermarkStep = firstOfType(steps, "add-watermark");
  if (watermarkStep) {
    const config = watermarkStep.config ?? {};
    Object.assign(watermarkSettings, {
      enabled: true,
      text: substituteVariables(String(config.text ?? ""), row),
      opacity: Number(orDefault(config.opacity, 0.3)),
      fontSize: Number(orDefault(config.fontSize, 48)),
      color: orDefault(config.color, "#888888"),
      rotation: Number(orDefault(config.rotation, -45)),
    });
    result.watermark = { ...watermarkSettings };
    result.watermarkPages = orDefault(String(config.pages ?? "").trim(), "all");
    watermarkSettings.enabled = false;
  }
  const numbersStep = firstOfType(steps, "add-page-numbers");
  if (numbersStep) {
    const config = numbersStep.config ?? {};
    Object.assign(pageNumberSettings, {
      enabled: true,
      format: orDefault(config.format, "Page {n} of {total}"),
      position: orDefault(config.position, "bottom-center"),
      fontSize: Number(orDefault(config.fontSize, 12)),
      startNumber: Number(orDefault(config.startNumber, 1)),
    });
    result.pageNumbers = { ...pageNumberSettings };
    result.pageNumberPages = orDefault(String(config.pages ?? "").trim(), "all");
    pageNumberSettings.enabled = false;
  }
  return result;
}

/** Puts the settings of `snapshot` back in place: watermark, page numbers, rotations and the password choice. */
export function restoreOriginalSettings(snapshot) {
  if (!snapshot) return;
  replaceObject(watermarkSettings, snapshot.watermark);
  replaceObject(pageNumberSettings, snapshot.pageNumbers);
  elementMaps.pageRotations.clear();
  for (const [page, degrees] of snapshot.pageRotations) elementMaps.pageRotations.set(page, degrees);
  if (snapshot.isPasswordProtected !== undefined) setIsPasswordProtected(snapshot.isPasswordProtected);
  const passwordField = /** @type {HTMLInputElement | null} */ (document.getElementById("pdf-password"));
  if (passwordField && snapshot.passwordText !== null) passwordField.value = snapshot.passwordText;
}
