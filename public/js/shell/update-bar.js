// The update bar: offered once after start-up when the desktop host knows
// of a newer version; downloads and installs it on request, showing the
// progress, then restarts. With unsaved edits the restart waits for the
// user's "Restart Now", so an update never discards work. Everything the
// host sends (version, notes) is shown as text.

import { getHasUnsavedChanges } from "../elements/editor-state.js";
import { checkForHostUpdate, describeUpdateFailure, foldDownloadEvent, restartApplication } from "./update-check.js";
import { element } from "../dom.js";

const BAR_ID = "update-bar";
const NOTES_ID = "release-notes-modal";
const ACCENT = "#2563eb";

// The host's answer when the user chose to stay on the page at the restart's
// leave question: the update stays installed and the restart is offered again.
const RESTART_DECLINED = "The restart was cancelled to keep your unsaved changes";

let pendingUpdate = null;

/** The update found at start-up, or null. */
export function getPendingUpdate() {
  return pendingUpdate;
}

/**
 * @param {string} tag
 * @param {Partial<CSSStyleDeclaration>} style
 * @param {string} [text]
 */
function styled(tag, style, text) {
  const node = element(tag, {}, text);
  Object.assign(node.style, style);
  return node;
}

function versionText(version) {
  return version === undefined || version === null ? "" : String(version);
}

/** Shows the release notes over the page; one overlay at a time. */
export function showReleaseNotesModal(version, notes) {
  document.getElementById(NOTES_ID)?.remove();
  const overlay = styled("div", {
    position: "fixed",
    inset: "0",
    zIndex: "100002",
    background: "rgba(0, 0, 0, 0.5)",
    display: "flex",
    alignItems: "center",
    justifyContent: "center",
  });
  overlay.id = NOTES_ID;
  const card = styled("div", {
    background: "#fff",
    borderRadius: "12px",
    padding: "32px",
    maxWidth: "min(500px, 90%)",
    maxHeight: "70vh",
    overflowY: "auto",
    position: "relative",
    boxSizing: "border-box",
  });
  const heading = styled("h3", { margin: "0 0 16px" }, `Quillspan ${versionText(version)}`);
  const close = styled(
    "button",
    {
      position: "absolute",
      top: "12px",
      right: "12px",
      border: "none",
      background: "none",
      fontSize: "20px",
      cursor: "pointer",
    },
    "×",
  );
  close.type = "button";
  close.addEventListener("click", () => overlay.remove());
  const text =
    notes === undefined || notes === null || String(notes) === "" ? "No release notes available." : String(notes);
  const body = styled("div", { color: "#475569", fontSize: "0.9rem", lineHeight: "1.6", whiteSpace: "pre-wrap" }, text);
  card.append(heading, close, body);
  overlay.append(card);
  overlay.addEventListener("click", (event) => {
    if (event.target === overlay) overlay.remove();
  });
  document.body.append(overlay);
  return overlay;
}

function restartButtonAfterInstall(button, status, restart) {
  status.textContent = "Update installed.";
  button.textContent = "Restart Now";
  button.disabled = false;
  button.onclick = () => {
    button.disabled = true;
    status.textContent = "Installing... Restarting app...";
    Promise.resolve()
      .then(restart)
      .catch((error) => restartFailed(button, status, error, restart));
  };
}

// A declined restart is no failure: the installed update waits for the
// user to save and press Restart Now again.
function restartFailed(button, status, error, restart) {
  if (describeUpdateFailure(error) === RESTART_DECLINED) restartButtonAfterInstall(button, status, restart);
  else failed(button, status, error, restart);
}

function failed(button, status, error, restart) {
  status.textContent = `Update failed: ${describeUpdateFailure(error)}`;
  button.disabled = false;
  button.textContent = "Retry";
  button.onclick = () => runUpdate(button, status, restart);
}

async function runUpdate(button, status, restart) {
  const update = pendingUpdate;
  if (!update) return;
  button.disabled = true;
  button.textContent = "Downloading...";
  status.textContent = "Downloading update...";
  let progress = { total: 0, downloaded: 0, text: status.textContent };
  try {
    await update.downloadAndInstall((message) => {
      progress = foldDownloadEvent(progress, message);
      status.textContent = progress.text;
    });
    if (getHasUnsavedChanges()) {
      restartButtonAfterInstall(button, status, restart);
      return;
    }
  } catch (error) {
    failed(button, status, error, restart);
    return;
  }
  status.textContent = "Installing... Restarting app...";
  try {
    await restart();
  } catch (error) {
    restartFailed(button, status, error, restart);
  }
}

/** Builds and shows the bar below the toolbar. */
export function showUpdateBar(version, notes, { restart = restartApplication } = {}) {
  document.getElementById(BAR_ID)?.remove();
  const bar = styled("div", {
    position: "fixed",
    top: "40px",
    left: "0",
    right: "0",
    zIndex: "99999",
    background: ACCENT,
    color: "#fff",
    fontSize: "13px",
    fontFamily: "system-ui, -apple-system, sans-serif",
    padding: "8px 16px",
    boxShadow: "0 2px 6px rgba(0, 0, 0, 0.12)",
    display: "flex",
    alignItems: "center",
    justifyContent: "space-between",
    boxSizing: "border-box",
  });
  bar.id = BAR_ID;
  const status = styled("span", {}, `Update available: Quillspan ${versionText(version)}`);
  const actions = styled("div", { display: "flex", alignItems: "center", gap: "12px" });
  // A link in looks only: it has no address, so it never navigates.
  const notesLink = styled(
    "a",
    {
      textDecoration: "underline",
      fontSize: "12px",
      color: "rgba(255, 255, 255, 0.85)",
      cursor: "pointer",
    },
    "Release Notes",
  );
  notesLink.setAttribute("role", "button");
  notesLink.tabIndex = 0;
  notesLink.addEventListener("click", (event) => {
    event.preventDefault();
    showReleaseNotesModal(version, notes);
  });
  const updateButton = styled(
    "button",
    {
      background: "#fff",
      color: ACCENT,
      fontWeight: "bold",
      fontSize: "12px",
      border: "none",
      borderRadius: "4px",
      padding: "4px 10px",
      cursor: "pointer",
    },
    "Update Now",
  );
  updateButton.type = "button";
  updateButton.onclick = () => runUpdate(updateButton, status, restart);
  const close = styled(
    "button",
    {
      background: "none",
      border: "none",
      color: "rgba(255, 255, 255, 0.5)",
      fontSize: "16px",
      cursor: "pointer",
    },
    "×",
  );
  close.type = "button";
  close.addEventListener("click", () => bar.remove());
  actions.append(notesLink, updateButton, close);
  bar.append(status, actions);
  document.body.append(bar);
  return bar;
}

/**
 * Asks the host once for an update, when the page runs in the desktop
 * host, and shows the bar when one is offered. A failed check is only logged.
 */
export async function offerHostUpdate({ check = checkForHostUpdate } = {}) {
  if (!window.__QUILLSPAN_HOST__) return null;
  try {
    const update = await check();
    if (!update) return null;
    pendingUpdate = update;
    showUpdateBar(update.version, update.body);
    return update;
  } catch (error) {
    // Offline or without an endpoint the check fails; that is no fault of the page.
    console.warn("Update check error:", error);
    return null;
  }
}
