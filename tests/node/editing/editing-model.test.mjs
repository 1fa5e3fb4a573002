// The element clipboard, the shortcut table, the text-editing test and the
// menu and page placement, without a page.
import { describe, test } from "node:test";
import assert from "node:assert/strict";

const EDITING = "../../../public/js/editing/";
const clipboard = await import(`${EDITING}clipboard-model.js`);
const { SHORTCUTS, shortcutAction } = await import(`${EDITING}shortcuts.js`);
const text = await import(`${EDITING}text-context.js`);
const placement = await import(`${EDITING}placement.js`);

const withClasses = (...names) => ({ classList: { contains: (name) => names.includes(name) } });

describe("clipboard", () => {
  const typeCases = [
    [["annotation-text"], "annotation"],
    [["signature-image"], "signature"],
    [["freehand-image"], "signature"],
    [["pdf-image"], "image"],
    [["black-box"], "blackBox"],
    [["box-preview"], "inputBox"],
    [["pdf-table"], "table"],
    [["pdf-shape", "draggable-element"], "shape"],
    [["drawing-element"], null],
    [["comment-indicator"], null],
    [["text-highlight"], null],
    [[], null],
  ];
  for (const [classes, expected] of typeCases) {
    test(`a node of class ${classes.join(" ") || "(none)"} copies as ${expected}`, () => {
      assert.equal(clipboard.clipboardTypeOf(withClasses(...classes)), expected);
    });
  }

  test("a copied record holds no live node and shares no list or object with its source", () => {
    const source = {
      id: "t1",
      x: 5,
      y: 6,
      text: "hi",
      textarea: { nodeType: 1, nodeName: "TEXTAREA" },
      cells: [[{ text: "a" }]],
      options: ["A", "B"],
    };
    const entry = clipboard.createClipboardEntry("table", source, { sourcePage: "page-1" });
    assert.equal("textarea" in entry.data, false);
    entry.data.cells[0][0].text = "changed";
    entry.data.options.push("C");
    assert.deepEqual([source.cells[0][0].text, source.options], ["a", ["A", "B"]]);
    const pasted = clipboard.pastedRecord(entry, { id: "table-1", ontoSourcePage: true });
    pasted.cells[0][0].text = "again";
    assert.equal(entry.data.cells[0][0].text, "changed");
  });

  test("only the seven kinds can be put on the clipboard, and only with a record", () => {
    assert.throws(() => clipboard.createClipboardEntry("drawing", { id: "d" }), /cannot be copied/);
    assert.throws(() => clipboard.createClipboardEntry("image", null), /no record/);
  });

  test("copy ids are '<type>-<ms>', with a suffix for each further copy in the same millisecond", () => {
    const times = [1000, 1000, 1000, 1001, 1001];
    const makeId = clipboard.createCopyIdMaker(() => times.shift());
    const ids = ["image", "image", "shape", "image", "image"].map(makeId);
    assert.deepEqual(ids, ["image-1000", "image-1000-2", "shape-1000-3", "image-1001", "image-1001-2"]);
  });

  const offsetCases = [
    ["onto its source page: 20 px lower right", { sourcePage: "p1" }, true, [30, 40]],
    ["onto another page: the same place", { sourcePage: "p1" }, false, [10, 20]],
    ["without a source page: 20 px lower right", { sourcePage: null }, false, [30, 40]],
  ];
  for (const [name, entryFields, ontoSourcePage, expected] of offsetCases) {
    test(`a paste ${name}`, () => {
      const entry = {
        type: "blackBox",
        data: { id: "b", x: 10, y: 20, width: 50, height: 30 },
        stepId: null,
        ...entryFields,
      };
      const record = clipboard.pastedRecord(entry, { id: "blackBox-1", ontoSourcePage });
      assert.deepEqual([record.x, record.y, record.id], [...expected, "blackBox-1"]);
    });
  }

  test("pasting three times from one copy puts each copy 20 px from the source", () => {
    const entry = clipboard.createClipboardEntry("image", { id: "i", x: 100, y: 50 }, { sourcePage: "p" });
    const copies = [1, 2, 3].map((n) => clipboard.pastedRecord(entry, { id: `image-${n}`, ontoSourcePage: true }));
    assert.deepEqual(
      copies.map((copy) => [copy.x, copy.y]),
      [
        [120, 70],
        [120, 70],
        [120, 70],
      ],
    );
  });

  test("a pasted line's ends follow its new box; a missing position counts as 0", () => {
    const entry = clipboard.createClipboardEntry(
      "shape",
      {
        id: "s",
        type: "line",
        x: 10,
        y: 10,
        width: 150,
        height: 2,
        startX: 10,
        startY: 11,
        endX: 160,
        endY: 11,
      },
      { sourcePage: "p" },
    );
    const line = clipboard.pastedRecord(entry, { id: "shape-1", ontoSourcePage: true });
    assert.deepEqual([line.startX, line.startY, line.endX, line.endY], [30, 31, 180, 31]);
    const bare = clipboard.pastedRecord({ type: "image", data: { id: "i" }, sourcePage: null }, { id: "image-2" });
    assert.deepEqual([bare.x, bare.y], [20, 20]);
  });

  test("the owning step's id goes onto the copy", () => {
    const entry = clipboard.createClipboardEntry("annotation", { id: "a", x: 0, y: 0 }, { stepId: "step-3" });
    assert.equal(clipboard.pastedRecord(entry, { id: "annotation-1" }).automationStepId, "step-3");
  });
});

describe("shortcut table", () => {
  const idle = { clipboardFull: true, hasSelection: true };
  const cases = [
    ["Ctrl+Z undoes", { key: "z", ctrlKey: true }, idle, "undo"],
    ["Cmd+Z undoes", { key: "z", metaKey: true }, idle, "undo"],
    ["Cmd+Shift+Z redoes", { key: "Z", metaKey: true, shiftKey: true }, idle, "redo"],
    ["Ctrl+Y redoes", { key: "Y", ctrlKey: true }, idle, "redo"],
    ["Ctrl+Z in a field is left to it", { key: "z", ctrlKey: true }, { fieldFocused: true }, null],
    ["Ctrl+A selects all elements", { key: "a", ctrlKey: true }, {}, "select-all"],
    ["Ctrl+A in a field selects its text", { key: "a", ctrlKey: true }, { fieldFocused: true }, null],
    ["Ctrl+C copies the selection", { key: "c", ctrlKey: true }, idle, "copy"],
    ["Ctrl+C with nothing selected", { key: "c", ctrlKey: true }, {}, null],
    ["Ctrl+C while page text is selected", { key: "c", ctrlKey: true }, { ...idle, pageTextSelected: true }, null],
    ["Ctrl+C while the text box is editing", { key: "c", ctrlKey: true }, { ...idle, selectionEditing: true }, null],
    ["Ctrl+Shift+C", { key: "C", ctrlKey: true, shiftKey: true }, idle, null],
    ["Ctrl+V pastes", { key: "v", ctrlKey: true }, idle, "paste"],
    ["Ctrl+V with an empty clipboard", { key: "v", ctrlKey: true }, { hasSelection: true }, null],
    ["Ctrl+V while typing", { key: "v", ctrlKey: true }, { ...idle, textEditing: true }, null],
    ["Ctrl+D duplicates", { key: "d", ctrlKey: true }, idle, "duplicate"],
    ["Ctrl+Alt+D", { key: "d", ctrlKey: true, altKey: true }, idle, null],
    ["Ctrl+D with nothing selected", { key: "d", ctrlKey: true }, {}, null],
    ["Delete deletes", { key: "Delete" }, idle, "delete"],
    ["Backspace deletes", { key: "Backspace" }, idle, "delete"],
    ["Delete while typing in a text box", { key: "Delete" }, { ...idle, textEditing: true }, null],
    ["T alone is no shortcut of the element editor", { key: "t" }, idle, null],
    ["a plain z is typing", { key: "z" }, idle, null],
    ["Escape closes an open menu", { key: "Escape" }, { contextMenuOpen: true }, "close-context-menu"],
    ["Escape without a menu is left alone", { key: "Escape" }, {}, null],
    ["Escape closes the open automation sidebar", { key: "Escape" }, { automationOpen: true }, "close-automation"],
    [
      "Escape closes the menu before the sidebar",
      { key: "Escape" },
      { automationOpen: true, contextMenuOpen: true },
      "close-context-menu",
    ],
  ];
  for (const [name, event, context, expected] of cases) {
    test(name, () => assert.equal(shortcutAction(event, context), expected));
  }

  test("every row names a distinct action", () => {
    assert.equal(new Set(SHORTCUTS.map((row) => row.action)).size, SHORTCUTS.length);
  });
});

describe("text-editing context", () => {
  const element = (tagName, { editable = false, insideEditable = false } = {}) => ({
    nodeType: 1,
    tagName,
    isContentEditable: editable,
    closest: (selector) => (insideEditable && selector === '[contenteditable="true"]' ? {} : null),
  });
  const textNodeIn = (parent) => ({ nodeType: 3, parentElement: parent });
  const body = element("BODY");
  const cases = [
    ["a text area target", element("TEXTAREA"), {}, true],
    ["an input target", element("input"), {}, true],
    ["editable content", element("DIV", { editable: true }), {}, true],
    ["inside an element marked contenteditable", element("SPAN", { insideEditable: true }), {}, true],
    ["a text node inside a text area", textNodeIn(element("TEXTAREA")), {}, true],
    ["a plain element with the focus on the body", element("DIV"), { activeElement: body }, false],
    ["a plain target while a text area has the focus", element("DIV"), { activeElement: element("TEXTAREA") }, true],
    [
      "a plain target while the selection sits in editable content",
      element("DIV"),
      { selectionAnchor: textNodeIn(element("P", { editable: true })) },
      true,
    ],
    ["no target at all", null, { activeElement: null, selectionAnchor: null }, false],
  ];
  for (const [name, target, sources, expected] of cases) {
    test(name, () => {
      const context = { activeElement: body, selectionAnchor: null, ...sources };
      assert.equal(text.isTextEditingContext(target, context), expected);
    });
  }

  test("page text counts as selected only when the selection holds more than white space", () => {
    assert.equal(text.hasUserTextSelection({ isCollapsed: false, toString: () => "  word " }), true);
    assert.equal(text.hasUserTextSelection({ isCollapsed: false, toString: () => " \n " }), false);
    assert.equal(text.hasUserTextSelection({ isCollapsed: true, toString: () => "word" }), false);
    assert.equal(text.hasUserTextSelection(null), false);
  });
});

describe("placement", () => {
  const windowSize = { width: 1000, height: 800 };
  const menu = { width: 180, height: 120 };
  const cases = [
    ["inside the window: at the pointer", { x: 100, y: 100 }, { left: 100, top: 100 }],
    ["past the right edge: moved left", { x: 900, y: 100 }, { left: 810, top: 100 }],
    ["past the bottom edge: moved up", { x: 100, y: 750 }, { left: 100, top: 670 }],
    ["in the corner: moved both ways", { x: 990, y: 790 }, { left: 810, top: 670 }],
  ];
  for (const [name, point, expected] of cases) {
    test(`the menu ${name}`, () => assert.deepEqual(placement.contextMenuPosition(point, menu, windowSize), expected));
  }

  test("the most visible page is the one with the largest area in view; none when none shows", () => {
    const bounds = { left: 0, top: 0, right: 100, bottom: 100 };
    const pages = [
      { item: "p1", rect: { left: 0, top: -80, right: 100, bottom: 20 } },
      { item: "p2", rect: { left: 0, top: 30, right: 100, bottom: 130 } },
      { item: "p3", rect: { left: 0, top: 140, right: 100, bottom: 240 } },
    ];
    assert.equal(placement.mostVisible(pages, bounds), "p2");
    assert.equal(placement.mostVisible(pages.slice(2), bounds), null);
  });
});
