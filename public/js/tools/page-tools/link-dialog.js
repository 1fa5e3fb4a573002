// The Add Link button of the text bar and its dialog: a web link over the
// selected element, recorded under its page for the export.

import { elementMaps } from "../../elements/element-maps.js";
import { getSelectedElement, markDocumentChanged } from "../../elements/editor-state.js";
import { createLinkAnnotationRecord } from "../../elements/records.js";
import { getCurrentZoom } from "../../state/view-state.js";
import { normalizeLinkAddress } from "./link-address.js";
import { byIdOrNull } from "../../dom.js";

const LINK_COLOR = "#0066cc";

function recordLink(element, url) {
  const pageBox = element.closest(".page");
  const original = Number(pageBox?.dataset.originalPage);
  if (!pageBox || !Number.isInteger(original)) throw new Error("The selected element is not on a page.");
  const zoom = getCurrentZoom() || 1;
  const box = element.getBoundingClientRect();
  const page = pageBox.getBoundingClientRect();
  const record = createLinkAnnotationRecord({
    elementId: element.id,
    url,
    x: (box.left - page.left) / zoom,
    y: (box.top - page.top) / zoom,
    width: box.width / zoom,
    height: box.height / zoom,
  });
  const links = elementMaps.linkAnnotations.get(original) ?? [];
  links.push(record);
  elementMaps.linkAnnotations.set(original, links);
  element.dataset.linkUrl = url;
  element.style.textDecoration = "underline";
  element.style.color = LINK_COLOR;
  return record;
}

/** Binds `link-btn` and the link dialog. */
export function bindLinkDialog() {
  const byId = byIdOrNull;
  const modal = byId("link-modal");
  const field = byId("link-url", HTMLInputElement);
  let target = null;
  const close = () => {
    target = null;
    modal.style.display = "none";
  };
  byId("link-btn").addEventListener("click", () => {
    const selected = getSelectedElement();
    if (!selected) {
      window.alert("Please select a text element first.");
      return;
    }
    target = selected;
    field.value = "";
    modal.style.display = "block";
    field.focus();
  });
  byId("link-apply").addEventListener("click", () => {
    if (!target) return close();
    const { url, error } = normalizeLinkAddress(field.value);
    if (error) {
      window.alert(error);
      return;
    }
    try {
      recordLink(target, url);
    } catch (failure) {
      window.alert(failure.message);
      return;
    }
    markDocumentChanged();
    close();
  });
  byId("link-cancel").addEventListener("click", close);
  byId("close-link").addEventListener("click", close);
}
