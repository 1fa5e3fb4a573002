// The window's installer: writes, once every feature is installed, the
// names the page publishes on `window` (the rows of wiring/published.js
// that our modules own, window scope and the test object), each taken from
// its owner's `windowPublication()`, and provides the `publishWindowValue`
// hook through which the owners keep their plain values current. The
// writer (wiring/window-writer.js) refuses a row its owner does not publish
// and a name no row lists. No other module writes to the window; the
// classic scripts declare their own names.

import { windowPublication as automationData } from "./automation/data/index.js";
import { windowPublication as automationPlacement } from "./automation/placement/index.js";
import { windowPublication as automationSidebar } from "./automation/sidebar/index.js";
import { windowPublication as automationBatch } from "./automation/batch/index.js";
import { windowPublication as workflowFile } from "./automation/workflow-file/index.js";
import { windowPublication as conversions } from "./conversions/index.js";
import { windowPublication as documentOpening } from "./document/index.js";
import { windowPublication as editing } from "./editing/index.js";
import { windowPublication as elementModel } from "./elements/publish.js";
import { windowPublication as exportFunctions } from "./export/index.js";
import { windowPublication as split } from "./export/split/index.js";
import { windowPublication as fonts } from "./fonts/index.js";
import { windowPublication as forms } from "./forms/index.js";
import { windowPublication as history } from "./history/index.js";
import { windowPublication as inspection } from "./inspection/index.js";
import { windowPublication as interaction } from "./interaction/index.js";
import { windowPublication as pages } from "./pages/index.js";
import { windowPublication as pii } from "./pii/index.js";
import { windowPublication as recognition } from "./recognition/index.js";
import { windowPublication as lastOcrText } from "./recognition/ocr-dialog.js";
import { windowPublication as engineReports } from "./render/engine-reports.js";
import { windowPublication as search } from "./search/index.js";
import { windowPublication as shell } from "./shell/index.js";
import { windowPublication as signing } from "./signing/index.js";
import { windowPublication as automationState } from "./state/automation-state.js";
import { windowPublication as documentName } from "./state/document-name.js";
import { windowPublication as loadedState } from "./state/loaded-state.js";
import { windowPublication as tables } from "./tables/index.js";
import { windowPublication as formField } from "./tools/form-field/index.js";
import { windowPublication as image } from "./tools/image/index.js";
import { windowPublication as markup } from "./tools/markup/index.js";
import { windowPublication as modes } from "./tools/modes/index.js";
import { windowPublication as pageSettings } from "./tools/page-settings/index.js";
import { windowPublication as pageTools } from "./tools/page-tools/index.js";
import { windowPublication as shapes } from "./tools/shapes/index.js";
import { windowPublication as signature } from "./tools/signature/index.js";
import { windowPublication as table } from "./tools/table/index.js";
import { windowPublication as textBox } from "./tools/text-box/index.js";
import { windowPublication as view } from "./view/index.js";
import { provideHook } from "./wiring/hooks.js";
import { PUBLISHED_NAMES, isClassic, isLater } from "./wiring/published.js";
import { TEST_OBJECT } from "./wiring/test-object.js";
import { keepCurrent, writeWindow } from "./wiring/window-writer.js";

/** Each owning module's publication, by the owner the table names. */
export const PUBLICATIONS = Object.freeze({
  "automation/batch/index.js": automationBatch,
  "automation/data/index.js": automationData,
  "automation/placement/index.js": automationPlacement,
  "automation/sidebar/index.js": automationSidebar,
  "automation/workflow-file/index.js": workflowFile,
  "conversions/index.js": conversions,
  "document/index.js": documentOpening,
  "editing/index.js": editing,
  "elements/publish.js": elementModel,
  "export/index.js": exportFunctions,
  "export/split/index.js": split,
  "fonts/index.js": fonts,
  "forms/index.js": forms,
  "history/index.js": history,
  "inspection/index.js": inspection,
  "interaction/index.js": interaction,
  "pages/index.js": pages,
  "pii/index.js": pii,
  "recognition/index.js": recognition,
  "recognition/ocr-dialog.js": lastOcrText,
  "render/engine-reports.js": engineReports,
  "search/index.js": search,
  "shell/index.js": shell,
  "signing/index.js": signing,
  "state/automation-state.js": automationState,
  "state/document-name.js": documentName,
  "state/loaded-state.js": loadedState,
  "tables/index.js": tables,
  "tools/form-field/index.js": formField,
  "tools/image/index.js": image,
  "tools/markup/index.js": markup,
  "tools/modes/index.js": modes,
  "tools/page-settings/index.js": pageSettings,
  "tools/page-tools/index.js": pageTools,
  "tools/shapes/index.js": shapes,
  "tools/signature/index.js": signature,
  "tools/table/index.js": table,
  "tools/text-box/index.js": textBox,
  "view/index.js": view,
});

/** The rows this installer writes: those of our modules (not the classic scripts', not features to come). */
export function moduleRows(rows = PUBLISHED_NAMES) {
  return rows.filter((row) => !isLater(row) && !isClassic(row) && row.name !== TEST_OBJECT);
}

let installed = false;

/** Writes the window's published names and test object and provides the hook that keeps values current (once). */
export function installWindowPublication() {
  if (installed) return;
  installed = true;
  const rows = moduleRows();
  provideHook("publishWindowValue", keepCurrent(globalThis, rows));
  writeWindow(globalThis, rows, PUBLICATIONS);
}
