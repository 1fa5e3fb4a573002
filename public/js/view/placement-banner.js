// The placement banner: one line near the top of the window saying what a
// click or drag on a page will place, with a Cancel button. The redaction
// and shape tools show it while armed; automation's placement shows it
// too. The banner node is made on first use, so the page needs no markup
// for it; it takes the look of the page's other placement banners (class
// `placement-banner`, hidden by its `hidden` attribute). Imports nothing.

const BANNER_ID = "automation-pending-action";
const TEXT_ID = "pending-action-text";
const CANCEL_ID = "cancel-pending-action";
const SHOWN = "visible";

// The cancel action of the banner as last shown; taken (so it runs once) by Cancel.
let pendingCancel = null;

function onCancelClick(event) {
  event.preventDefault();
  event.stopPropagation();
  const action = pendingCancel;
  hidePlacementBanner();
  if (typeof action === "function") action();
}

function bannerNode(doc) {
  const existing = doc.getElementById(BANNER_ID);
  if (existing) return existing;
  const banner = doc.createElement("div");
  banner.id = BANNER_ID;
  banner.className = "placement-banner";
  banner.setAttribute("role", "status");
  banner.hidden = true;
  const text = doc.createElement("span");
  text.id = TEXT_ID;
  const cancel = doc.createElement("button");
  cancel.type = "button";
  cancel.id = CANCEL_ID;
  cancel.className = "placement-banner-cancel";
  cancel.textContent = "Cancel";
  cancel.addEventListener("click", onCancelClick);
  banner.append(text, cancel);
  doc.body.appendChild(banner);
  return banner;
}

/**
 * Shows the banner with `message` (set as text) and remembers `onCancel`,
 * which the Cancel button runs once after hiding the banner. Showing it
 * again replaces the message and the action.
 */
export function showPlacementBanner(message, onCancel, doc = document) {
  const banner = bannerNode(doc);
  doc.getElementById(TEXT_ID).textContent = String(message ?? "");
  pendingCancel = typeof onCancel === "function" ? onCancel : null;
  banner.hidden = false;
  banner.classList.add(SHOWN);
}

/** Hides the banner and forgets its cancel action. */
export function hidePlacementBanner(doc = document) {
  pendingCancel = null;
  const banner = doc.getElementById(BANNER_ID);
  if (!banner) return;
  banner.classList.remove(SHOWN);
  banner.hidden = true;
}

/** True while the banner shows. */
export function isPlacementBannerShown(doc = document) {
  return doc.getElementById(BANNER_ID)?.classList.contains(SHOWN) === true;
}
