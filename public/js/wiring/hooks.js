// Calls from a lower layer of the page's modules into a higher one. Imports
// point one way (state and rendering below the view, the element framework,
// the tools, the page operations, undo, editing, opening and the export), so
// where a lower module must reach up, the higher module provides the
// function at start-up and the lower one calls it through `hooks`. Every
// hook is required: a call that finds none provided throws, so a missing
// wire fails loudly instead of a step being skipped. Imports nothing.

/** Every hook, with the module that provides it. */
export const HOOK_PROVIDERS = Object.freeze({
  /** Takes an undo snapshot before a change (pages, element framework). */
  saveUndoState: "history/index.js",
  /** Builds the element nodes of one page from the maps (page building). */
  buildPageElementNodes: "history/index.js",
  /** Places the handles of an element node by its kind (zoom). */
  placeHandlesOf: "interaction/index.js",
  /** Binds an element's delete button to its record (element framework, tools). */
  attachDeleteButtonListener: "editing/index.js",
  /** Opens the element context menu (element framework). */
  showElementContextMenu: "editing/index.js",
  /** Debounced sharp re-render of the visible pages at the current zoom (lazy rendering). */
  scheduleRerenderPagesAtZoom: "view/index.js",
  /** Makes a visible page number's thumbnail the active one (current-page tracking). */
  setActiveThumbnail: "pages/index.js",
  /** Decodes a picture file upright and re-encodes it (the Image tool). */
  decodeImageForPdfImport: "document/index.js",
  /** Appends PDF files to the open document (Add Pages dialog). */
  appendMultiplePdfs: "document/index.js",
  /** Turns password protection off (editor reset). */
  clearPasswordProtection: "export/index.js",
  /** Turns password protection on with the password the document was opened with (open). */
  keepOpenPassword: "export/index.js",
  /** Derives the Download button's file name again for the open document (open, editor reset). */
  refreshDownloadFileName: "export/index.js",
  /** Enables (true) or disables the document tools of the toolbar (load, editor reset). */
  setDocumentToolsEnabled: "shell/index.js",
  /** Shows the editing chrome (open). */
  showEditorControls: "shell/index.js",
  /** Returns the page to its start screen (deleting the last page). */
  resetEditor: "shell/index.js",
  /** Redraws the automation step list now (element framework, editing, undo). */
  renderWorkflowList: "automation/sidebar/index.js",
  /** Redraws the automation step list after a burst of changes (element framework). */
  debouncedWorkflowListUpdate: "automation/sidebar/index.js",
  /** Opens or closes the automation sidebar (Escape). */
  toggleAutomationMode: "automation/sidebar/index.js",
  /** Cancels a pending step placement, markup capture or comment placement (Escape). */
  cancelPendingAction: "automation/placement/index.js",
  /** Leaves the automation's text-markup capture once the markup is made (the markup tools). */
  exitAutomationMarkupMode: "automation/placement/index.js",
  /** Gives a drawing made on the signature pad to the step it captures for; false when none (the signature tool). */
  takeSignaturePadForStep: "automation/placement/index.js",
  /** Changes a step's configuration and redraws what shows it (CSV columns). */
  updateStep: "automation/sidebar/index.js",
  /** Enables the Generate button as the workflow and the CSV table allow (CSV data). */
  updateGenerateButton: "automation/sidebar/index.js",
  /** Proposes a file name template for the loaded CSV table (CSV data). */
  updateFilenameTemplate: "automation/sidebar/index.js",
  /** Wires the digital signing dialog (the recognition start-up, which shows its entry). */
  setupDigitalSigningUI: "signing/index.js",
  /** The form report of the open document (the Inspect & Codes dialog and the editor bridge). */
  inspectEditorFormData: "forms/index.js",
  /** Imports form values into the open document's fields (the Inspect & Codes dialog). */
  importEditorFormValues: "forms/index.js",
});

const provided = new Map();

function known(name) {
  if (!Object.hasOwn(HOOK_PROVIDERS, name)) throw new Error(`Unknown hook "${name}"`);
}

/** Provides hook `name` with `fn`. Throws for an unknown name or a second provider. */
export function provideHook(name, fn) {
  known(name);
  if (typeof fn !== "function") throw new TypeError(`Hook "${name}" needs a function`);
  if (provided.has(name)) throw new Error(`Hook "${name}" is provided twice`);
  provided.set(name, fn);
}

/** Provides several hooks at once from {name: fn}. */
export function provideHooks(functions) {
  for (const [name, fn] of Object.entries(functions)) provideHook(name, fn);
}

/** Whether hook `name` has its provider (for tests and diagnostics). */
export function isHookProvided(name) {
  known(name);
  return provided.has(name);
}

/** The hooks by name; each call throws when no module provided it. */
export const hooks = Object.freeze(
  Object.fromEntries(
    Object.keys(HOOK_PROVIDERS).map((name) => [
      name,
      (...args) => {
        const fn = provided.get(name);
        if (!fn) throw new Error(`Hook "${name}" is not provided (${HOOK_PROVIDERS[name]} provides it at start-up)`);
        return fn(...args);
      },
    ]),
  ),
);
