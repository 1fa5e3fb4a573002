// The link service of the form layer. External links always open outside
// the editor (a new window, which the desktop host hands to the system), so
// a click never navigates the editor away from unsaved work. Links inside
// the document are not followed.

import { getCurrentPdf } from "../state/loaded-state.js";

const LINK_RELATION = "noopener noreferrer nofollow";
const NEW_WINDOW = "_blank";

export class SimpleLinkService {
  constructor() {
    this.externalLinkEnabled = true;
  }

  get pagesCount() {
    return getCurrentPdf()?.numPages ?? 0;
  }

  get page() {
    return 1;
  }

  set page(_value) {}

  get rotation() {
    return 0;
  }

  set rotation(_value) {}

  get isInPresentationMode() {
    return false;
  }

  /**
   * Makes `link` open `url` outside the editor. `newWindow` (the
   * annotation's own wish) is not needed: every external link gets one.
   */
  addLinkAttributes(link, url, _newWindow) {
    if (!url) return;
    link.href = url;
    link.title = url;
    link.target = NEW_WINDOW;
    link.rel = LINK_RELATION;
  }

  getDestinationHash(_destination) {
    return "#";
  }

  getAnchorUrl(_hash) {
    return "#";
  }

  async goToDestination(_destination) {}

  goToPage(_pageNumber) {}

  goToXY(_pageNumber, _x, _y) {}

  setHash(_hash) {}

  executeNamedAction(_action) {}

  async executeSetOCGState(_action) {}

  isPageVisible(_pageNumber) {
    return true;
  }

  isPageCached(_pageNumber) {
    return true;
  }
}
