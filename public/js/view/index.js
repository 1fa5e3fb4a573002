// Entry of zoom, panning and current-page tracking: `installView`
// publishes on `window` the view's functions and the live `currentZoom` and
// `currentPageNum`, provides the view's hook and installs the zoom inputs
// and panning.

import { defineLiveProperty } from "../elements/publish.js";
import { getCurrentPageNum, getCurrentZoom, setCurrentPageNum, setCurrentZoom } from "../state/view-state.js";
import { provideHooks } from "../wiring/hooks.js";
import { keepSelectedElementVisibleAfterZoom, updateZoom, zoomIn, zoomOut, zoomReset } from "./apply-zoom.js";
import { getMostVisibleEditorPage, observePageVisibility, scrollToPage } from "./current-page.js";
import { scaleUserElements } from "./element-scaling.js";
import { installPanning } from "./pan.js";
import { installZoomInputs } from "./zoom-inputs.js";
import { calculateZoomScale, getRotationTransform, MAX_ZOOM, MIN_ZOOM, ZOOM_STEP } from "./zoom-math.js";
import { rerenderPagesAtZoom, scheduleRerenderPagesAtZoom } from "./zoom-rerender.js";
import { showZoomIndicator } from "./zoom-indicator.js";

function publish() {
  Object.assign(window, {
    updateZoom,
    zoomIn,
    zoomOut,
    zoomReset,
    calculateZoomScale,
    getRotationTransform,
    scheduleRerenderPagesAtZoom,
    rerenderPagesAtZoom,
    scrollToPage,
    observePageVisibility,
    getMostVisibleEditorPage,
    scaleUserElements,
    keepSelectedElementVisibleAfterZoom,
    showZoomIndicator,
    minZoom: MIN_ZOOM,
    maxZoom: MAX_ZOOM,
    zoomStep: ZOOM_STEP,
  });
  defineLiveProperty(window, "currentZoom", getCurrentZoom, setCurrentZoom);
  defineLiveProperty(window, "currentPageNum", getCurrentPageNum, setCurrentPageNum);
}

/** Publishes the view, provides its hook and installs the zoom inputs and panning. */
export function installView() {
  publish();
  provideHooks({ scheduleRerenderPagesAtZoom });
  installZoomInputs();
  installPanning();
}
