// Entry of the page-level settings: the page-numbers, watermark and
// metadata dialogs, the settings objects on window (updated in place, so
// the editor's reset and the automation work on the same objects), the
// stored metadata as a live property, and the watermark preview at the
// hooks where pages are built.

import { provideHook } from "../../wiring/hooks.js";
import { bindMetadataDialog } from "./metadata-dialog.js";
import { bindPageNumbersDialog } from "./page-numbers-dialog.js";
import { getStoredMetadata, pageNumberSettings, setStoredMetadata, watermarkSettings } from "./settings.js";
import { bindWatermarkDialog, renderWatermarkPreview } from "./watermark-dialog.js";

export { renderWatermarkPreview };

/** Provides the watermark preview's hook and binds the dialogs. */
export function installPageSettings() {
  provideHook("renderWatermarkPreview", () => renderWatermarkPreview());
  bindPageNumbersDialog();
  bindWatermarkDialog();
  bindMetadataDialog();
}

/**
 * The settings objects (published once, updated in place) and the stored metadata.
 * @returns {import("../../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { pageNumberSettings, watermarkSettings },
    live: { storedMetadata: { get: getStoredMetadata, set: setStoredMetadata } },
  };
}
