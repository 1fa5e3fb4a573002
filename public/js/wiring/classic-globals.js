// The names the page's classic scripts declare for the modules: the
// notifications and the blocking overlay (notifications.js), the desktop
// host's command wrapper and flag (desktop-bridge.js). The classic scripts
// run before any module, so the names are read from the window once, when
// this module is first evaluated; every module calls them through these
// exports and never through the window. `checkClassicGlobals()` runs at the
// editor's start-up and throws naming each one that is missing, so a missing
// script is a start-up error rather than a toast that silently never shows.
// Node tests, which have no classic scripts, give their fakes through
// `useClassicGlobals`. Imports nothing.

/** @typedef {"info" | "success" | "warning" | "error" | "action"} ToastType */

/**
 * @typedef {object} ToastOptions
 * @property {string} [title]
 * @property {boolean} [autoDismiss]
 * @property {number} [dismissTime]
 * @property {boolean} [showDismiss]
 * @property {boolean} [showDontShowAgain]
 */

/** @typedef {Blob | ArrayBuffer | ArrayBufferView | string} HostBytes File contents for a native command. */

/**
 * The desktop host's command wrapper. Every method answers null or a failure
 * answer when the page runs without the host.
 * @typedef {object} DesktopApi
 * @property {boolean} available
 * @property {() => Promise<any>} openPdfDialog
 * @property {(data: HostBytes, suggestedName: string) => Promise<any>} savePdfDialog
 * @property {() => Promise<any>} openImageDialog
 * @property {() => Promise<any>} openFilesDialog
 * @property {() => Promise<any>} openCertificateDialog
 * @property {(data: HostBytes, suggestedName: string, filterName?: string | null, extensions?: string[] | null) => Promise<any>} saveFileDialog
 * @property {(options: object) => Promise<any>} signPdf
 * @property {() => Promise<{available: boolean, [key: string]: any}>} isOcrAvailable
 * @property {(imageData: HostBytes, language?: string | null) => Promise<any>} performOcr
 */

/**
 * @typedef {object} ClassicGlobals
 * @property {(message: unknown, type?: ToastType, options?: ToastOptions) => HTMLElement} showToast
 * @property {(title?: string, message?: string) => void} showLoadingOverlay
 * @property {() => void} hideLoadingOverlay
 * @property {(modalId: string, onClose?: () => void) => void} closeModal
 * @property {boolean} isDesktopApp
 * @property {DesktopApi} DesktopAPI
 */

/** The names read, each with the type of value its script declares. */
const CLASSIC_NAMES = Object.freeze({
  showToast: "function",
  showLoadingOverlay: "function",
  hideLoadingOverlay: "function",
  closeModal: "function",
  isDesktopApp: "boolean",
  DesktopAPI: "object",
});

/**
 * The names as the window holds them.
 * @param {Record<string, any>} root
 * @returns {ClassicGlobals}
 */
function readFrom(root) {
  return {
    showToast: root.showToast,
    showLoadingOverlay: root.showLoadingOverlay,
    hideLoadingOverlay: root.hideLoadingOverlay,
    closeModal: root.closeModal,
    isDesktopApp: root.isDesktopApp,
    DesktopAPI: root.DesktopAPI,
  };
}

let current = readFrom(globalThis);

/** The names that are missing or of the wrong type in `globals`. */
export function missingClassicGlobals(globals = current) {
  const source = /** @type {Record<string, any>} */ (globals);
  return Object.entries(CLASSIC_NAMES)
    .filter(([name, type]) => typeof source[name] !== type || source[name] === null)
    .map(([name]) => name);
}

/** Throws, naming each classic-script name the page lacks. */
export function checkClassicGlobals() {
  const missing = missingClassicGlobals();
  if (missing.length > 0) {
    throw new Error(`Classic-script names missing at start-up: ${missing.join(", ")}`);
  }
}

/**
 * Replaces the names the exports call (tests without the classic scripts);
 * names not given keep their value. Answers the previous set, to restore.
 * @param {Partial<ClassicGlobals>} globals
 * @returns {ClassicGlobals}
 */
export function useClassicGlobals(globals) {
  const previous = current;
  current = { ...current, ...globals };
  return previous;
}

/** Shows a notification; answers its element. */
export function showToast(/** @type {unknown} */ message, /** @type {ToastType} */ type = "info", options = {}) {
  return current.showToast(message, type, options);
}

/** Shows the blocking overlay with the given texts. */
export function showLoadingOverlay(/** @type {string} */ title = "Processing PDF", message = "Please wait...") {
  current.showLoadingOverlay(title, message);
}

/** Hides the blocking overlay. */
export function hideLoadingOverlay() {
  current.hideLoadingOverlay();
}

/** Makes the dialog close when a click lands on its own backdrop. */
export function closeModal(/** @type {string} */ modalId, onClose = () => {}) {
  current.closeModal(modalId, onClose);
}

/** True inside the desktop application. */
export function isDesktopApp() {
  return current.isDesktopApp === true;
}

/** The desktop host's command wrapper. */
export function desktopApi() {
  return current.DesktopAPI;
}
