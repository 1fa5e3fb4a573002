// Notifications, the loading overlay and backdrop-click closing of dialogs:
// the ways every tool talks to the user without a native dialog. Every text
// handed in reaches the markup as text content, never as markup.

const TOAST_DEFAULT_TITLES = {
  info: "Notice",
  success: "Notice",
  warning: "Warning",
  error: "Error",
  action: "Action",
};
const TOAST_DISMISS_MS = 8000;
const TOAST_SLIDE_MS = 300;
const TOAST_DONT_SHOW_AGAIN = "Don't show again for this data";

// The callback the footer's checkbox calls with its new state on every
// change; whoever shows a notification with the footer sets it first.
/** @type {((checked: boolean) => void) | null} */
var onToastDontShowAgain = null;

// The helpers below are constants, so they stay out of the window: only
// what the other scripts call is a window property.
const toastContainer = () => {
  let container = document.getElementById("toast-container");
  if (!container) {
    container = document.createElement("div");
    container.id = "toast-container";
    container.className = "toast-container";
    document.body.appendChild(container);
  }
  return container;
};

const buildToastHeader = (toast, title, showDismiss) => {
  const header = document.createElement("div");
  header.className = "toast-header";
  const titleNode = document.createElement("span");
  titleNode.className = "toast-title";
  titleNode.textContent = title;
  header.appendChild(titleNode);
  if (showDismiss) {
    const close = document.createElement("button");
    close.type = "button";
    close.className = "toast-close";
    close.setAttribute("aria-label", "Close");
    close.textContent = "×";
    close.addEventListener("click", () => toast.remove());
    header.appendChild(close);
  }
  return header;
};

const buildToastFooter = () => {
  const footer = document.createElement("label");
  footer.className = "toast-footer";
  const box = document.createElement("input");
  box.type = "checkbox";
  box.addEventListener("change", () => {
    if (typeof window.onToastDontShowAgain === "function") window.onToastDontShowAgain(box.checked);
  });
  footer.append(box, document.createTextNode(TOAST_DONT_SHOW_AGAIN));
  return footer;
};

/**
 * Shows a notification in the bottom-right stack.
 * `type` is "info" (default), "success", "warning", "error" or "action".
 * Options: `title` (defaults by kind), `autoDismiss` (true), `dismissTime`
 * (8000 ms), `showDismiss` (true), `showDontShowAgain` (false).
 * Returns the notification element.
 */
function showToast(message, type = "info", options = {}) {
  const {
    title = TOAST_DEFAULT_TITLES[type] ?? TOAST_DEFAULT_TITLES.info,
    autoDismiss = true,
    dismissTime = TOAST_DISMISS_MS,
    showDismiss = true,
    showDontShowAgain = false,
  } = options ?? {};

  const toast = document.createElement("div");
  toast.className = `toast ${type}`;
  toast.setAttribute("role", type === "error" || type === "warning" ? "alert" : "status");
  toast.appendChild(buildToastHeader(toast, String(title), showDismiss !== false));

  const body = document.createElement("div");
  body.className = "toast-body";
  body.textContent = message == null ? "" : String(message);
  toast.appendChild(body);

  if (showDontShowAgain) toast.appendChild(buildToastFooter());
  toastContainer().appendChild(toast);

  if (autoDismiss !== false) {
    setTimeout(() => {
      if (!toast.isConnected) return;
      toast.classList.add("toast-leaving");
      setTimeout(() => toast.remove(), TOAST_SLIDE_MS);
    }, dismissTime);
  }
  return toast;
}

/**
 * Shows the blocking overlay with the given texts and stops the body from
 * scrolling. A second call replaces the texts; one hide closes it.
 */
function showLoadingOverlay(title = "Processing PDF", message = "Please wait...") {
  document.getElementById("loading-title").textContent = title;
  document.getElementById("loading-message").textContent = message;
  document.getElementById("loading-overlay").style.display = "block";
  document.body.style.overflow = "hidden";
}

/** Hides the overlay and gives the body its scrolling back. */
function hideLoadingOverlay() {
  document.getElementById("loading-overlay").style.display = "none";
  const cancel = document.getElementById("loading-cancel");
  if (cancel) cancel.hidden = true;
  document.body.style.overflow = "";
}

/**
 * Makes the dialog `modalId` close (display "none") when a click lands on its
 * own backdrop rather than its panel, then runs `onClose`.
 * Throws when no element has that id, so a misspelt id fails loudly.
 */
function closeModal(modalId, onClose = () => {}) {
  const modal = document.getElementById(modalId);
  if (!modal) throw new Error(`closeModal: no dialog with id "${modalId}"`);
  modal.addEventListener("click", (event) => {
    if (event.target !== modal) return;
    modal.style.display = "none";
    onClose();
  });
}

window.showToast = showToast;
window.showLoadingOverlay = showLoadingOverlay;
window.hideLoadingOverlay = hideLoadingOverlay;
window.closeModal = closeModal;
