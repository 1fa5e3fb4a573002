// The Page Numbers dialog: Apply turns page numbers on with the chosen
// format, position and size (clamped to 8-24) in the shared settings.

import { markDocumentChanged } from "../../elements/editor-state.js";
import { PAGE_NUMBER_SIZE, pageNumberSettings, wholeNumberInRange } from "./settings.js";
import { byIdOrNull } from "../../dom.js";

const APPLIED = "Page numbers will be added when you save the PDF.";

/** Binds `page-numbers-mode` and the dialog. */
export function bindPageNumbersDialog() {
  const byId = byIdOrNull;
  const modal = byId("page-numbers-modal");
  const hide = () => {
    modal.style.display = "none";
  };
  byId("page-numbers-mode").addEventListener("click", () => {
    byId("page-number-format", HTMLSelectElement).value = pageNumberSettings.format;
    byId("page-number-position", HTMLSelectElement).value = pageNumberSettings.position;
    byId("page-number-size", HTMLInputElement).value = String(pageNumberSettings.fontSize);
    modal.style.display = "block";
  });
  byId("page-numbers-cancel").addEventListener("click", hide);
  byId("close-page-numbers").addEventListener("click", hide);
  byId("page-numbers-apply").addEventListener("click", () => {
    Object.assign(pageNumberSettings, {
      enabled: true,
      format: byId("page-number-format", HTMLSelectElement).value,
      position: byId("page-number-position", HTMLSelectElement).value,
      fontSize: wholeNumberInRange(byId("page-number-size", HTMLInputElement).value, PAGE_NUMBER_SIZE),
      startNumber: 1,
    });
    markDocumentChanged();
    hide();
    window.alert(APPLIED);
  });
}
