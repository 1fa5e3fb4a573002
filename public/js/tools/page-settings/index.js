// Entry of the page-level settings: the page-numbers, watermark and
// metadata dialogs, the settings objects on window (updated in place, so
// the editor's reset and the automation work on the same objects), the
// stored metadata as a live property, and the watermark preview at the
// hooks where pages are built.

import { defineLiveProperty } from "../../elements/publish.js";
import { provideHook } from "../../wiring/hooks.js";
import { bindMetadataDialog } from "./metadata-dialog.js";
import { bindPageNumbersDialog } from "./page-numbers-dialog.js";
import { getStoredMetadata, pageNumberSettings, setStoredMetadata, watermarkSettings } from "./settings.js";
import { bindWatermarkDialog, renderWatermarkPreview } from "./watermark-dialog.js";

export { renderWatermarkPreview };

/** Publishes the settings and binds the dialogs. */
export function installPageSettings({ win = window } = {}) {
  Object.assign(win, { pageNumberSettings, watermarkSettings });
  defineLiveProperty(win, "storedMetadata", getStoredMetadata, setStoredMetadata);
  provideHook("renderWatermarkPreview", () => renderWatermarkPreview());
  bindPageNumbersDialog({ root: win });
  bindWatermarkDialog({ root: win });
  bindMetadataDialog({ root: win });
}
