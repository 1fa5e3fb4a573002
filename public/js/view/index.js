// Entry of zoom, panning and current-page tracking: `installView`
// publishes on `window` the most visible page and the live `currentZoom`
// (for the tests, the zoom and scroll calls and the live `currentPageNum`), provides the view's hook and installs the zoom inputs
// and panning.

import { defineLiveProperty } from "../elements/publish.js";
import { getCurrentPageNum, getCurrentZoom, setCurrentPageNum, setCurrentZoom } from "../state/view-state.js";
import { provideHooks } from "../wiring/hooks.js";
import { publishForTests, publishLiveForTests } from "../wiring/test-object.js";
import { updateZoom } from "./apply-zoom.js";
import { getMostVisibleEditorPage, scrollToPage } from "./current-page.js";

import { installPanning } from "./pan.js";
import { installZoomInputs } from "./zoom-inputs.js";

import { scheduleRerenderPagesAtZoom } from "./zoom-rerender.js";

function publish() {
  Object.assign(window, { getMostVisibleEditorPage });
  defineLiveProperty(window, "currentZoom", getCurrentZoom, setCurrentZoom);
  publishForTests({ updateZoom, scrollToPage });
  publishLiveForTests("currentPageNum", getCurrentPageNum, setCurrentPageNum);
}

/** Publishes the view, provides its hook and installs the zoom inputs and panning. */
export function installView() {
  publish();
  provideHooks({ scheduleRerenderPagesAtZoom });
  installZoomInputs();
  installPanning();
}
