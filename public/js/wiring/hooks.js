// Calls from a lower layer of the page's modules into a higher one. Imports
// point one way (state and rendering below the view, the element framework,
// the tools, the page operations, undo, editing, opening and the export), so
// where a lower module must reach up, the higher module provides the
// function at start-up and the lower one calls it through `hooks`.
//
// Each hook is declared once, in HOOK_PROVIDERS, with its provider and its
// signature; the type check holds every `hooks.name(...)` call and every
// provider to that signature, and refuses a name not declared. A hook with
// one provider answers that provider's result; a hook with a list of
// providers (the features that each take part in leaving the tool modes,
// in building a page, ...) runs all of them in the order they were provided.
// Every hook is required: a call that finds no provider throws, and the
// editor's start-up fails, naming them, when a hook has no provider once
// every feature is installed (`checkHooksProvided`). Imports nothing.

/**
 * A hook one module provides: that module's path, typed with the hook's signature.
 * @template {(...args: any[]) => any} F
 * @typedef {string & {readonly signature?: F}} Provider
 */
/**
 * A hook several modules provide, every provider run in turn: their paths, typed with the hook's signature.
 * @template {(...args: any[]) => void} F
 * @typedef {readonly string[] & {readonly signature?: F}} Providers
 */

/** Every hook, with the module (or the modules) that provide it and its signature. */
export const HOOK_PROVIDERS = Object.freeze({
  /** Takes an undo snapshot before a change (pages, element framework). */
  saveUndoState: /** @type {Provider<() => void>} */ ("history/index.js"),
  /** Builds the element nodes of one page from the maps (page building). */
  buildPageElementNodes: /** @type {Provider<(pageBox: Element, originalPage: number) => void>} */ ("history/index.js"),
  /** Places the handles of an element node by its kind (zoom). */
  placeHandlesOf: /** @type {Provider<(node: Element) => void>} */ ("interaction/index.js"),
  /** Binds an element's delete button to its record: the node, its map (or the map's name), its page key (element framework, tools). */
  attachDeleteButtonListener: /** @type {Provider<(node: Element, map: unknown, pageKey: number | string) => void>} */ (
    "editing/index.js"
  ),
  /** Opens the element context menu (element framework). */
  showElementContextMenu: /** @type {Provider<(event: MouseEvent, node: Element) => void>} */ ("editing/index.js"),
  /** Debounced sharp re-render of the visible pages at the current zoom, after `delay` ms (lazy rendering). */
  scheduleRerenderPagesAtZoom: /** @type {Provider<(delay?: number) => void>} */ ("view/index.js"),
  /** Makes a visible page number's thumbnail the active one (current-page tracking). */
  setActiveThumbnail:
    /** @type {Provider<(pageNum: number, options?: {scrollPreview?: boolean, scrollBehavior?: ScrollBehavior}) => void>} */ (
      "pages/index.js"
    ),
  /** Decodes a picture file upright and re-encodes it (the Image tool). */
  decodeImageForPdfImport:
    /** @type {Provider<(file: Blob & {name?: string}, options?: {encodeAs?: "png" | "jpeg"}) => Promise<any>>} */ (
      "document/index.js"
    ),
  /** Appends PDF files to the open document (Add Pages dialog). */
  appendMultiplePdfs: /** @type {Provider<(files: ArrayLike<File> | Iterable<File>) => Promise<void>>} */ (
    "document/index.js"
  ),
  /** Turns password protection off (editor reset). */
  clearPasswordProtection: /** @type {Provider<() => void>} */ ("export/index.js"),
  /** Turns password protection on with the password the document was opened with (open). */
  keepOpenPassword: /** @type {Provider<(password: string, permissions?: number | null) => void>} */ (
    "export/index.js"
  ),
  /** Derives the Download button's file name again for the open document (open, editor reset). */
  refreshDownloadFileName: /** @type {Provider<() => void>} */ ("export/index.js"),
  /** Enables (true) or disables the document tools of the toolbar (load, editor reset). */
  setDocumentToolsEnabled: /** @type {Provider<(enabled: boolean) => void>} */ ("shell/index.js"),
  /** Shows the editing chrome (open). */
  showEditorControls: /** @type {Provider<() => void>} */ ("shell/index.js"),
  /** Returns the page to its start screen (deleting the last page). */
  resetEditor: /** @type {Provider<() => void>} */ ("shell/index.js"),
  /** Redraws the automation step list now (element framework, editing, undo). */
  renderWorkflowList: /** @type {Provider<() => void>} */ ("automation/sidebar/index.js"),
  /** Redraws the automation step list after a burst of changes (element framework). */
  debouncedWorkflowListUpdate: /** @type {Provider<() => void>} */ ("automation/sidebar/index.js"),
  /** Opens or closes the automation sidebar (Escape). */
  toggleAutomationMode: /** @type {Provider<() => void>} */ ("automation/sidebar/index.js"),
  /** Cancels a pending step placement, markup capture or comment placement (Escape). */
  cancelPendingAction: /** @type {Provider<() => void>} */ ("automation/placement/index.js"),
  /** Leaves the automation's text-markup capture once the markup is made (the markup tools). */
  exitAutomationMarkupMode: /** @type {Provider<() => void>} */ ("automation/placement/index.js"),
  /** Gives a drawing (a PNG data URL) made on the signature pad to the step it captures for; false when none (the signature tool). */
  takeSignaturePadForStep: /** @type {Provider<(dataUrl: string) => boolean>} */ ("automation/placement/index.js"),
  /** Changes a step's configuration and redraws what shows it (CSV columns). */
  updateStep: /** @type {Provider<(id: string, changes?: Record<string, any>) => void>} */ (
    "automation/sidebar/index.js"
  ),
  /** Enables the Generate button as the workflow and the CSV table allow (CSV data). */
  updateGenerateButton: /** @type {Provider<() => void>} */ ("automation/sidebar/index.js"),
  /** Proposes the automation's output file name template from the CSV table and the document name (CSV data, opening). */
  updateFilenameTemplate: /** @type {Provider<() => void>} */ ("automation/sidebar/index.js"),
  /** Wires the digital signing dialog (the recognition start-up, which shows its entry). */
  setupDigitalSigningUI: /** @type {Provider<() => void>} */ ("signing/index.js"),
  /** The form report of the open document (the Inspect & Codes dialog and the editor bridge). */
  inspectEditorFormData: /** @type {Provider<() => Record<string, any>>} */ ("forms/index.js"),
  /** Rasterises the saved bytes of an XFA form into static pages; answers the new bytes (the export's flatten). */
  flattenXfaPdfInBrowser:
    /** @type {Provider<(sourcePdfDoc: any, pdfBytes: Uint8Array | ArrayBuffer) => Promise<Uint8Array>>} */ (
      "forms/index.js"
    ),
  /** Imports form values into the open document's fields: the names updated and those skipped, each with its reason (the Inspect & Codes dialog). */
  importEditorFormValues:
    /** @type {Provider<(values: Record<string, unknown>) => {updated: string[], skipped: {name: string, reason: string}[]}>} */ (
      "forms/index.js"
    ),
  /** Closes the find bar and empties its search and replacement texts (another document, New). */
  clearFindBar: /** @type {Provider<() => void>} */ ("search/index.js"),
  /** Empties the personal-data masks, results and queues (a new document). */
  clearPiiRedactionState: /** @type {Provider<() => void>} */ ("pii/index.js"),
  /** Redraws the edited-text masks of every page (after undo and zoom). */
  syncAllEditedTextMasks: /** @type {Provider<() => void>} */ ("search/index.js"),
  /** Draws (or removes) the watermark preview on every page box (load, blank page). */
  renderWatermarkPreview: /** @type {Provider<() => void>} */ ("tools/page-settings/index.js"),
  /** Re-marks the edited spans of a freshly built text layer and redraws its masks (page building, restore, text selection). */
  syncEditedTextMasksForPage: /** @type {Providers<(pageBox: Element) => void>} */ (["search/index.js"]),
  /** Leaves every tool mode: the core reset first, then each tool's own exit. */
  resetModes: /** @type {Providers<() => void>} */ ([
    "tools/modes/reset.js",
    "tools/redact/rect-placement.js",
    "tools/drawing/index.js",
    "tools/markup/index.js",
    "tools/page-tools/index.js",
    "search/index.js",
  ]),
  /** Attaches each tool's handlers to a page box a load, a blank page or a restore built. */
  attachPageToolHandlers: /** @type {Providers<(pageBox: Element, originalPage: number) => void>} */ ([
    "tools/form-field/index.js",
    "tools/drawing/index.js",
    "tools/markup/index.js",
    "tools/page-tools/index.js",
    "search/index.js",
    "automation/placement/index.js",
  ]),
  /** Makes each tool's page canvases and marks again after every element node was rebuilt (undo, redo). */
  rebuildToolCanvases: /** @type {Providers<() => void>} */ ([
    "tools/drawing/index.js",
    "automation/placement/index.js",
  ]),
  /** Shows a published value's new state on the window: the loaded bytes, the maps after a restore, the last reports (state, element model, recognition, automation). */
  publishWindowValue: /** @type {Provider<(name: string, value: unknown) => void>} */ ("publish-window.js"),
  /** Whether a tool mode is on in which the page area takes touches as mouse gestures (touch handling). */
  isTouchGestureMode: /** @type {Provider<() => boolean>} */ ("tools/modes/index.js"),
  /** Re-arms the remembered tool whose button is `buttonId` after a load. */
  rearmTool: /** @type {Providers<(buttonId: string) => void>} */ (["tools/form-field/index.js", "search/index.js"]),
});

/**
 * The hooks by name, with their signatures.
 * @typedef {{readonly [Name in keyof typeof HOOK_PROVIDERS]: (typeof HOOK_PROVIDERS)[Name] extends {readonly signature?: infer F} ? F : never}} PageHooks
 */
/** @typedef {keyof PageHooks} HookName */

/** @type {Map<string, Function[]>} */
const provided = new Map();

/** @param {string} name */
function known(name) {
  if (!Object.hasOwn(HOOK_PROVIDERS, name)) throw new Error(`Unknown hook "${name}"`);
}

/** @param {string} name */
const runsEach = (name) => Array.isArray(HOOK_PROVIDERS[name]);

/** @param {string} name */
const providerOf = (name) => [HOOK_PROVIDERS[name]].flat().join(", ");

/**
 * Provides hook `name` with `fn`. Throws for an unknown name, a value that
 * is no function, or a second provider of a hook with one provider; a hook
 * with a list of providers takes each in turn.
 * @template {HookName} Name
 * @param {Name} name
 * @param {PageHooks[Name]} fn
 */
export function provideHook(name, fn) {
  known(name);
  if (typeof fn !== "function") throw new TypeError(`Hook "${name}" needs a function`);
  const list = provided.get(name) ?? [];
  if (list.length > 0 && !runsEach(name)) throw new Error(`Hook "${name}" is provided twice`);
  provided.set(name, [...list, fn]);
}

/**
 * Provides several hooks at once from {name: fn}.
 * @param {Partial<PageHooks>} functions
 */
export function provideHooks(functions) {
  for (const [name, fn] of Object.entries(functions)) provideHook(/** @type {HookName} */ (name), fn);
}

/**
 * Whether hook `name` has its provider (for tests and diagnostics).
 * @param {HookName} name
 */
export function isHookProvided(name) {
  known(name);
  return provided.has(name);
}

/**
 * Throws, naming each of them with its provider, when hooks have no
 * provider; the editor calls it once every feature is installed.
 */
export function checkHooksProvided() {
  const missing = Object.keys(HOOK_PROVIDERS).filter((name) => !provided.has(name));
  if (missing.length > 0) {
    const named = missing.map((name) => `${name} (from ${providerOf(name)})`).join(", ");
    throw new Error(`Hooks with no provider at start-up: ${named}`);
  }
}

/** @param {string} name */
function callerOf(name) {
  const each = runsEach(name);
  return (/** @type {unknown[]} */ ...args) => {
    const list = provided.get(name);
    if (!list) throw new Error(`Hook "${name}" is not provided (${providerOf(name)} provides it at start-up)`);
    if (!each) return list[0](...args);
    for (const fn of list) fn(...args);
  };
}

/** The hooks by name; each call throws when no module provided it. */
export const hooks = /** @type {PageHooks} */ (
  Object.freeze(Object.fromEntries(Object.keys(HOOK_PROVIDERS).map((name) => [name, callerOf(name)])))
);
