// The editor: every feature of the page, installed once the page's first
// module (start-up.js) imports it after the load event. The rendering
// library is imported first, so its global is there before any feature
// runs; the classic scripts (native bridge, page globals, notifications,
// dialog backdrops) have run long before. Importing the features does
// nothing by itself; each is installed here, in this order:
//   1. shell: icons, theme, toolbar registry, menus, New; then the tool
//      modes, whose core reset runs before every tool's own exit;
//   2. document: element model and opening published, rendering library
//      set up, start screen bound;
//   3. export: Download, its menu, Lock, Split, Print, Export JPG; then the
//      conversions: Extract Images;
//   4. fonts: font menus filled, faces declared when idle, then the scale
//      factors of an open document recomputed;
//   5. view: zoom, panning, current page;
//   6. pages: thumbnail pane and page operations;
//   7. history: undo and redo;
//   8. interaction: selection, dragging, handles;
//   9. text box tool, then the table, signature, image, form-field,
//      freehand, markup, redaction-box and shape tools, the page-numbers,
//      watermark and metadata dialogs, Crop and the link dialog;
//  10. editing: clipboard, context menu, delete, shortcuts;
//  11. personal data: the scan dialog, its queues and the reset at load;
//  12. search: find bar, replace, Edit Text and the edited-text masks;
//  13. form helpers: the document's own form for the export and automation;
//  14. signing: the signing functions and the verifier behind the bridge;
//      then recognition: the OCR dialog in the desktop host, and the
//      signing entry with its dialog;
//  15. inspection: the Inspect & Codes dialog and the editor bridge;
//  16. table extraction: the Extract Tables dialog and the published extractor;
//  17. automation: placing step elements, the CSV data's page side; the
//      sidebar with its step list and panels; the settings and the
//      workflow file.
// A feature that fails to install is logged and the next one still runs.
// Once all ran, the window is written, in one place (publish-window.js):
// the published names from their owners and the test object. Then a hook
// that no feature provided stops the start-up, named.

import "/pdf.mjs";
import { installAutomationData } from "./automation/data/index.js";
import { installAutomationPlacement } from "./automation/placement/index.js";
import { installAutomationSidebar } from "./automation/sidebar/index.js";
import { installAutomationWorkflowFile } from "./automation/workflow-file/index.js";
import { installConversions } from "./conversions/index.js";
import { installDocument } from "./document/index.js";
import { installEditing } from "./editing/index.js";
import { installExport } from "./export/index.js";
import { installFonts } from "./fonts/index.js";
import { installFormHelpers } from "./forms/index.js";
import { installHistory } from "./history/index.js";
import { installInteraction } from "./interaction/index.js";
import { installPages } from "./pages/index.js";
import { installInspection } from "./inspection/index.js";
import { installPii } from "./pii/index.js";
import { installRecognition } from "./recognition/index.js";
import { installSearch } from "./search/index.js";
import { installTableExtraction } from "./tables/index.js";
import { updateScaleFactors } from "./render/scale-factors.js";
import { installShell } from "./shell/index.js";
import { installSigning } from "./signing/index.js";
import { installToolModes } from "./tools/modes/index.js";
import { installFormFieldTool } from "./tools/form-field/index.js";
import { installDrawing } from "./tools/drawing/index.js";
import { installImage } from "./tools/image/index.js";
import { installMarkup } from "./tools/markup/index.js";
import { installPageSettings } from "./tools/page-settings/index.js";
import { installPageTools } from "./tools/page-tools/index.js";
import { installRedactTool } from "./tools/redact/index.js";
import { installShapes } from "./tools/shapes/index.js";
import { installSignature } from "./tools/signature/index.js";
import { installTable } from "./tools/table/index.js";
import { installTextBox } from "./tools/text-box/index.js";
import { installView } from "./view/index.js";
import { checkClassicGlobals } from "./wiring/classic-globals.js";
import { checkHooksProvided } from "./wiring/hooks.js";
import { installWindowPublication } from "./publish-window.js";

// What the start screen hands the actions it kept to, once the editor is installed.
export { createBlankPdf, processSelectedFiles } from "./document/open-files.js";
export { ensurePdfJsWorkerWarm } from "./render/pdfjs-setup.js";

/** The features in their order of installation. */
export const START_UP_ORDER = Object.freeze(
  /** @type {[string, () => unknown][]} */ ([
    ["shell", installShell],
    ["tool modes", installToolModes],
    ["document", installDocument],
    ["export", installExport],
    ["conversions", installConversions],
    ["fonts", () => installFonts({ afterRegistration: updateScaleFactors })],
    ["view", installView],
    ["pages", installPages],
    ["history", installHistory],
    ["interaction", installInteraction],
    ["text box", installTextBox],
    ["table", installTable],
    ["signature", installSignature],
    ["image", installImage],
    ["form field", installFormFieldTool],
    ["freehand", installDrawing],
    ["markup", installMarkup],
    ["redaction box", installRedactTool],
    ["shapes", installShapes],
    ["page settings", installPageSettings],
    ["page tools", installPageTools],
    ["editing", installEditing],
    ["personal data", installPii],
    ["search", installSearch],
    ["form helpers", installFormHelpers],
    ["signing", installSigning],
    ["recognition", installRecognition],
    ["inspection", installInspection],
    ["table extraction", installTableExtraction],
    ["automation placement", installAutomationPlacement],
    ["automation data", installAutomationData],
    ["automation sidebar", installAutomationSidebar],
    ["automation workflow file", installAutomationWorkflowFile],
  ]),
);

checkClassicGlobals();
for (const [name, install] of START_UP_ORDER) {
  try {
    install();
  } catch (error) {
    console.error(`Start-up of the ${name} feature failed:`, error);
  }
}
installWindowPublication();
checkHooksProvided();
