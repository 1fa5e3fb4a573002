// Entry of zoom, panning and current-page tracking: `windowPublication`
// gives the window's writer the most visible page and the live
// `currentZoom` (for the tests, the zoom and scroll calls and the live
// `currentPageNum`); `installView` provides the view's hook and installs the
// zoom inputs and panning.

import { getCurrentPageNum, getCurrentZoom, setCurrentPageNum, setCurrentZoom } from "../state/view-state.js";
import { provideHooks } from "../wiring/hooks.js";
import { updateZoom } from "./apply-zoom.js";
import { getMostVisibleEditorPage, scrollToPage } from "./current-page.js";

import { installPanning } from "./pan.js";
import { installZoomInputs } from "./zoom-inputs.js";

import { scheduleRerenderPagesAtZoom } from "./zoom-rerender.js";

/**
 * The zoom and the most visible page on the window; zooming, scrolling and the current page for the tests.
 * @returns {import("../wiring/published.js").Publication}
 */
export function windowPublication() {
  return {
    values: { getMostVisibleEditorPage },
    live: { currentZoom: { get: getCurrentZoom, set: setCurrentZoom } },
    testValues: { updateZoom, scrollToPage },
    testLive: { currentPageNum: { get: getCurrentPageNum, set: setCurrentPageNum } },
  };
}

/** Publishes the view, provides its hook and installs the zoom inputs and panning. */
export function installView() {
  provideHooks({ scheduleRerenderPagesAtZoom });
  installZoomInputs();
  installPanning();
}
