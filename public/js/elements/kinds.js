// The element kinds of the editor, one row per element map, and every list
// of kinds the other modules use, derived from the rows. Adding a kind is
// adding a row here (and registering its tool, node-builders.js).
// A leaf module: it imports nothing, so every layer may import it.
//
// A row holds:
// - `map`: the element map's name; `perPage`: "list" (a list of records per
//   page) or "one" (one value per page); `record`: the name of its record.
// - `nodeClasses`: the classes of the element nodes that hold the map's
//   records, each with its place in the rule that finds a node's map
//   (first match wins). Kinds outside the rule have none.
// - `builtClasses`: the classes of the nodes its node builder makes (and a
//   full rebuild removes); `companionClasses`: its own handle classes.
// - `marker`: its nodes are markers (not moved, snapped or panned past as
//   element nodes); `idData`: the data attribute (dataset key) of its node
//   that holds the record's id.
// - `clipboard`: {type, selectedAfterPaste} when its elements can be copied.
// - `defaults`: what readers use when a record lacks a field; `minimum`:
//   the least size of its node.
// - `storesRotation`: its record keeps the angle its rotation handle sets.
// - `pageBoxList`: a page box gets an empty list of it when it is built.
// - `automationSync`: published again after a restore for automation.
// - `alsoPublishedAs`: a second window name of the same map.
// - `steps`: the automation step types whose elements live in the map.
// - `drawWords`: the words an export uses when it cannot draw the kind.
// - `order`: its place in each ordered list it belongs to (absent: not in
//   that list): `rebuild` (nodes built per page), `snapshot` (undo
//   snapshots, in the order a restore replaces them), `draw` (drawn on
//   each output page), `publish` (published on window), `pageDeletion`
//   (cleared with a deleted page).

/** CSS px per PDF point: a page box at zoom 1 measures the page's points × 96/72 (base px). */
export const BASE_PX_PER_POINT = 96 / 72;

/** Classes of the companions every kind's node may carry: resize handles, rotation handle, delete button. */
export const COMPANION_CLASSES = Object.freeze(["resize-handle", "rotation-handle", "delete-button"]);

const ROW_DEFAULTS = Object.freeze({
  nodeClasses: {},
  builtClasses: [],
  companionClasses: [],
  marker: false,
  idData: "elementId",
  clipboard: null,
  defaults: null,
  minimum: null,
  storesRotation: false,
  pageBoxList: false,
  automationSync: false,
  alsoPublishedAs: null,
  steps: [],
  drawWords: null,
  order: {},
});

// A row with every absent field at its default, frozen with its parts.
const row = (fields) =>
  Object.freeze(
    Object.fromEntries(
      Object.entries({ ...ROW_DEFAULTS, ...fields }).map(([key, value]) => [
        key,
        value !== null && typeof value === "object" ? Object.freeze(value) : value,
      ]),
    ),
  );

/** One row per element map, in the order the maps are listed. */
export const ELEMENT_KINDS = Object.freeze([
  row({
    map: "annotations",
    perPage: "list",
    record: "annotation",
    nodeClasses: { "annotation-text": 1, "variable-placeholder": 10 },
    builtClasses: ["annotation-text"],
    clipboard: { type: "annotation", selectedAfterPaste: true },
    defaults: Object.freeze({
      width: 200,
      height: 24,
      fontSize: 16,
      color: "#000000",
      fontFamily: "helvetica",
      fontWeight: "normal",
      fontStyle: "normal",
      textDecoration: "none",
    }),
    // 50 px wide, 1.5 lines of its font high (also the height it is made with).
    minimum: Object.freeze({ width: 50, lines: 1.5 }),
    storesRotation: true,
    pageBoxList: true,
    automationSync: true,
    steps: ["add-text"],
    drawWords: "text boxes",
    order: { rebuild: 1, snapshot: 1, draw: 1, publish: 1, pageDeletion: 1 },
  }),
  row({
    map: "inputBoxes",
    perPage: "list",
    record: "inputBox",
    nodeClasses: { "box-preview": 2 },
    builtClasses: ["box-preview"],
    clipboard: { type: "inputBox", selectedAfterPaste: true },
    storesRotation: true,
    pageBoxList: true,
    automationSync: true,
    steps: ["add-field"],
    drawWords: "form fields",
    order: { rebuild: 2, snapshot: 2, draw: 2, publish: 2, pageDeletion: 2 },
  }),
  row({
    map: "signatures",
    perPage: "list",
    record: "signature",
    nodeClasses: { "signature-image": 3, "freehand-image": 4 },
    builtClasses: ["signature-image", "freehand-image"],
    clipboard: { type: "signature", selectedAfterPaste: true },
    storesRotation: true,
    pageBoxList: true,
    automationSync: true,
    steps: ["add-signature", "add-freehand"],
    drawWords: "signatures",
    order: { rebuild: 3, snapshot: 3, draw: 3, publish: 3, pageDeletion: 3 },
  }),
  row({
    map: "images",
    perPage: "list",
    record: "image",
    nodeClasses: { "pdf-image": 5 },
    builtClasses: ["pdf-image"],
    clipboard: { type: "image", selectedAfterPaste: true },
    defaults: Object.freeze({ width: 200 }),
    storesRotation: true,
    pageBoxList: true,
    automationSync: true,
    steps: ["add-image"],
    drawWords: "images",
    order: { rebuild: 4, snapshot: 4, draw: 4, publish: 4, pageDeletion: 4 },
  }),
  row({
    // Not drawn by the page composition: the redaction engine removes
    // what lies under a redaction box and fills its area.
    map: "blackBoxes",
    perPage: "list",
    record: "blackBox",
    nodeClasses: { "black-box": 6 },
    builtClasses: ["black-box"],
    clipboard: { type: "blackBox", selectedAfterPaste: true },
    storesRotation: true,
    pageBoxList: true,
    automationSync: true,
    steps: ["add-redact"],
    order: { rebuild: 5, snapshot: 5, publish: 8, pageDeletion: 5 },
  }),
  row({
    // Markup is outside the node rule: its nodes go through its own delete path.
    map: "highlights",
    perPage: "list",
    record: "highlightData",
    builtClasses: ["text-highlight", "text-strikethrough", "text-underline"],
    automationSync: true,
    steps: ["add-highlight", "add-strikethrough", "add-underline"],
    drawWords: "text markup",
    order: { rebuild: 6, snapshot: 6, draw: 5, publish: 6, pageDeletion: 6 },
  }),
  row({
    map: "drawings",
    perPage: "list",
    record: "drawingData",
    nodeClasses: { "drawing-element": 11 },
    builtClasses: ["draw-canvas", "drawing-element"],
    drawWords: "drawings",
    order: { rebuild: 7, snapshot: 7, draw: 6, pageDeletion: 9 },
  }),
  row({
    map: "tables",
    perPage: "list",
    record: "tableData",
    nodeClasses: { "pdf-table": 7 },
    builtClasses: ["pdf-table"],
    companionClasses: ["table-resize-handle"],
    clipboard: { type: "table", selectedAfterPaste: true },
    automationSync: true,
    steps: ["add-table"],
    drawWords: "tables",
    order: { rebuild: 8, snapshot: 8, draw: 8, publish: 7, pageDeletion: 7 },
  }),
  row({
    map: "shapes",
    perPage: "list",
    record: "shapeData",
    nodeClasses: { "pdf-shape": 8 },
    builtClasses: ["pdf-shape"],
    clipboard: { type: "shape", selectedAfterPaste: false },
    automationSync: true,
    steps: ["add-rectangle", "add-circle", "add-line", "add-arrow"],
    drawWords: "shapes",
    order: { rebuild: 9, snapshot: 9, draw: 7, publish: 5, pageDeletion: 8 },
  }),
  row({
    map: "whitedOutSpans",
    perPage: "list",
    record: "spanData",
    alsoPublishedAs: "whiteOutSpans",
    order: { snapshot: 10, publish: 11, pageDeletion: 13 },
  }),
  row({
    // Drawn with the document-level additions, after all pages.
    map: "comments",
    perPage: "list",
    record: "comment",
    nodeClasses: { "comment-indicator": 9 },
    marker: true,
    idData: "commentId",
    automationSync: true,
    steps: ["add-comment"],
    order: { publish: 9, pageDeletion: 10 },
  }),
  row({ map: "linkAnnotations", perPage: "list", record: "linkAnnotation", order: { pageDeletion: 11 } }),
  row({ map: "cropSettings", perPage: "one", record: "cropMargins", order: { pageDeletion: 12 } }),
  row({
    // Undo snapshots hold the rotations as [page, degrees] pairs, apart from the maps.
    map: "pageRotations",
    perPage: "one",
    record: "degrees",
    order: { publish: 10, pageDeletion: 14 },
  }),
  // A deleted page keeps its recognised text: no output page reads it any more.
  row({ map: "ocrTextBlocks", perPage: "list", record: "OcrTextBlock", order: { publish: 13 } }),
]);

const KIND_BY_MAP = new Map(ELEMENT_KINDS.map((kind) => [kind.map, kind]));

/** The row of map `mapName`. Throws on a name no row has. */
export function elementKind(mapName) {
  const kind = KIND_BY_MAP.get(mapName);
  if (!kind) throw new Error(`Unknown element kind "${mapName}"`);
  return kind;
}

/** The rows that are in ordered list `list`, in that list's order. */
export function kindsInOrder(list) {
  return ELEMENT_KINDS.filter((kind) => kind.order[list] !== undefined).sort((a, b) => a.order[list] - b.order[list]);
}

const namesOf = (kinds) => Object.freeze(kinds.map((kind) => kind.map));

/** Every map name, in row order. */
export const ELEMENT_MAP_NAMES = namesOf(ELEMENT_KINDS);
/** Maps in which every page box gets an empty list when it is built. */
export const PAGE_LIST_MAP_NAMES = namesOf(ELEMENT_KINDS.filter((kind) => kind.pageBoxList));
/** The maps a page deletion clears for the deleted page. */
export const PAGE_DELETION_MAP_NAMES = namesOf(kindsInOrder("pageDeletion"));
/** The maps whose records get nodes, in the order they are built on each page. */
export const REBUILT_MAP_NAMES = namesOf(kindsInOrder("rebuild"));
/** The element maps an undo snapshot holds, in the order a restore replaces them. */
export const SNAPSHOT_MAP_NAMES = namesOf(kindsInOrder("snapshot"));
/** Maps published again for automation after undo or redo replaced them. */
export const AUTOMATION_MAP_NAMES = namesOf(ELEMENT_KINDS.filter((kind) => kind.automationSync));
/** Every map name published on window, second names right after their map's first. */
export const PUBLISHED_MAP_NAMES = Object.freeze(
  kindsInOrder("publish").flatMap((kind) => (kind.alsoPublishedAs ? [kind.map, kind.alsoPublishedAs] : [kind.map])),
);
/** Automation step type → the element map its elements live in. */
export const STEP_ELEMENT_MAPS = Object.freeze(
  Object.fromEntries(ELEMENT_KINDS.flatMap((kind) => kind.steps.map((step) => [step, kind.map]))),
);
/** [map name, refusal words] of the kinds drawn on each output page, in drawing order. */
export const DRAWN_PAGE_KINDS = Object.freeze(
  kindsInOrder("draw").map((kind) => Object.freeze([kind.map, kind.drawWords])),
);

/** [node class, map name] of the rule that finds a node's map, in rule order (first match wins). */
export const MAP_BY_NODE_CLASS = Object.freeze(
  ELEMENT_KINDS.flatMap((kind) =>
    Object.entries(kind.nodeClasses).map(([className, place]) => [place, className, kind.map]),
  )
    .sort((a, b) => a[0] - b[0])
    .map(([, className, map]) => Object.freeze([className, map])),
);

/** Classes of the element nodes (markers apart), in rule order: they snap, and pans and deselection skip them. */
export const ELEMENT_NODE_CLASSES = Object.freeze(
  MAP_BY_NODE_CLASS.filter(([, map]) => !elementKind(map).marker).map(([className]) => className),
);

/** Classes of every node a full rebuild removes: the built nodes and their companions. */
export const REBUILT_NODE_CLASSES = Object.freeze([
  ...ELEMENT_KINDS.flatMap((kind) => [...kind.builtClasses, ...kind.companionClasses]),
  ...COMPANION_CLASSES,
]);

/** [node class, map name] of the built nodes of kinds outside the node rule (markup), which have their own delete path. */
export const OWN_DELETE_MAP_BY_CLASS = Object.freeze(
  ELEMENT_KINDS.filter((kind) => Object.keys(kind.nodeClasses).length === 0).flatMap((kind) =>
    kind.builtClasses.map((className) => Object.freeze([className, kind.map])),
  ),
);

/** [node class, clipboard type] of the nodes that can be copied (the built nodes of copyable kinds). */
export const CLIPBOARD_TYPE_BY_CLASS = Object.freeze(
  ELEMENT_KINDS.filter((kind) => kind.clipboard).flatMap((kind) =>
    kind.builtClasses.map((className) => Object.freeze([className, kind.clipboard.type])),
  ),
);

/** Clipboard type → the map holding its records. */
export const MAP_BY_CLIPBOARD_TYPE = Object.freeze(
  Object.fromEntries(ELEMENT_KINDS.filter((kind) => kind.clipboard).map((kind) => [kind.clipboard.type, kind.map])),
);

/** Classes of the copyable element nodes: a press on one clears any selection of page text, so a copy copies it. */
export const COPYABLE_NODE_CLASSES = Object.freeze(CLIPBOARD_TYPE_BY_CLASS.map(([className]) => className));

/** Classes of the built nodes whose record keeps the angle the rotation handle sets (drawings turn on screen only). */
export const ROTATION_STORED_CLASSES = Object.freeze(
  ELEMENT_KINDS.filter((kind) => kind.storesRotation).flatMap((kind) => kind.builtClasses),
);

/** The clipboard types whose pasted node is selected. */
export const SELECTED_AFTER_PASTE = Object.freeze(
  ELEMENT_KINDS.filter((kind) => kind.clipboard?.selectedAfterPaste).map((kind) => kind.clipboard.type),
);

/** The value of the first [class, value] pair of `pairs` whose class `node` carries, or null. */
export function firstClassMatch(pairs, node) {
  const classes = node?.classList;
  if (!classes) return null;
  const match = pairs.find(([className]) => classes.contains(className));
  return match ? match[1] : null;
}

/** The text box's read defaults (200 × 24 base px, 16 pt, helvetica, black, no style). */
export const TEXT_BOX_DEFAULTS = elementKind("annotations").defaults;
/** The least size of a text box: {width (px), lines (times its font size)}. */
export const TEXT_BOX_MINIMUM = elementKind("annotations").minimum;
