// Form fields to create on an output page: text fields, check boxes,
// dropdowns, signature fields and radio options, each named after its kind,
// its output page and its place, over the box the editor shows (grown by
// its dashed border).

import { DROPDOWN_PLACEHOLDER_OPTIONS } from "../../elements/records.js";
import { ExportRefusal } from "../engine-seams.js";
import { transformCoordinatesForRotation } from "./placement.js";
import { drawInFrame, drawTextRuns } from "./frames.js";

// The node's dashed border adds this much to each size (base px).
const BORDER_GROWTH = 4;
// The field's rectangle sits this far (points) below the box.
const DROP = 2;
const MAX_SQUARE = 20;
const LABEL = Object.freeze({ gap: 5, rise: 4, size: 10 });
const SIGN_HERE = Object.freeze({ text: "Sign here", inset: 5, rise: 4, size: 8, grey: 0.6 });
const RADIO_GROUP_SPAN = 50;
const BORDER_GREY = 0.8;
const SIGNATURE_BACKGROUND = 0.98;

function fieldName(record, box, context) {
  const kind = record.type || "text";
  const t = transformCoordinatesForRotation(
    box.x,
    box.y,
    box.width,
    box.height,
    context.baseWidth,
    context.baseHeight,
    context.placement.rotation,
  );
  return `${kind}_p${context.outputPage}_${Math.round(t.x)}_${Math.round(t.y)}`;
}

// The box on the shown page in points: {left, top, width, height, bottom}.
function shownBox(box, placement) {
  const left = box.x * placement.sx;
  const top = box.y * placement.sy + DROP;
  const width = box.width * placement.sx;
  const height = box.height * placement.sy;
  return { left, top, width, height, bottom: top + height };
}

function widgetOptions(rect, PDFLib, { background = 1, border = BORDER_GREY } = {}) {
  return {
    x: rect.x,
    y: rect.y,
    width: rect.width,
    height: rect.height,
    borderWidth: 1,
    borderColor: PDFLib.grayscale(border),
    backgroundColor: PDFLib.grayscale(background),
  };
}

// Text of `size` whose baseline starts at the shown point (X, Y), upright.
async function drawShownText(text, X, Y, { size, grey = 0 }, context) {
  const { page, PDFLib, placement, fonts } = context;
  const font = await fonts.plainTextLayout(text);
  drawInFrame(page, PDFLib, [placement.frame(X, Y)], () => {
    drawTextRuns(page, font.runsOf(text), { x: 0, y: 0, size, color: PDFLib.grayscale(grey), PDFLib });
  });
}

async function addSquareField(shown, record, context, addToPage) {
  const side = Math.min(shown.height, MAX_SQUARE);
  const square = context.placement.rectPoints(shown.left, shown.bottom - side, side, side);
  addToPage(widgetOptions(square, context.PDFLib));
  if (record.label) {
    await drawShownText(
      String(record.label),
      shown.left + side + LABEL.gap,
      shown.bottom - side / 2 + LABEL.rise,
      LABEL,
      context,
    );
  }
}

function radioGroupFor(record, rect, context) {
  const requested = record.group || `RadioGroup_${Math.floor(rect.x / RADIO_GROUP_SPAN)}`;
  const groups = context.radioGroups;
  if (!groups.has(requested)) {
    let group = null;
    try {
      group = context.form.getRadioGroup(requested);
    } catch {
      group = context.form.createRadioGroup(context.ensureUniqueFieldName(requested));
    }
    groups.set(requested, group);
  }
  return groups.get(requested);
}

async function addField(record, context) {
  const { page, PDFLib, placement, form, ensureUniqueFieldName } = context;
  const box = {
    x: Number(record.x) || 0,
    y: Number(record.y) || 0,
    width: (Number(record.width) || 0) + BORDER_GROWTH,
    height: (Number(record.height) || 0) + BORDER_GROWTH,
  };
  const name = fieldName(record, box, context);
  const shown = shownBox(box, placement);
  const rect = placement.rectPoints(shown.left, shown.top, shown.width, shown.height);
  switch (record.type || "text") {
    case "checkbox": {
      const field = form.createCheckBox(ensureUniqueFieldName(name));
      await addSquareField(shown, record, context, (options) => field.addToPage(page, options));
      break;
    }
    case "dropdown": {
      const field = form.createDropdown(ensureUniqueFieldName(name));
      const options =
        Array.isArray(record.options) && record.options.length > 0 ? record.options : DROPDOWN_PLACEHOLDER_OPTIONS;
      field.setOptions(options.map(String));
      field.addToPage(page, widgetOptions(rect, PDFLib));
      // Drawn again at the save, in a face that has its options (field-fonts.js).
      form.markFieldAsDirty(field.ref);
      break;
    }
    case "signature": {
      const field = form.createTextField(ensureUniqueFieldName(`${name}_sig`));
      field.addToPage(page, widgetOptions(rect, PDFLib, { background: SIGNATURE_BACKGROUND, border: SIGN_HERE.grey }));
      await drawShownText(
        SIGN_HERE.text,
        shown.left + SIGN_HERE.inset,
        shown.bottom - shown.height / 2 + SIGN_HERE.rise,
        SIGN_HERE,
        context,
      );
      break;
    }
    case "radio": {
      const group = radioGroupFor(record, rect, context);
      await addSquareField(shown, record, context, (options) => group.addOptionToPage(name, page, options));
      break;
    }
    default:
      form.createTextField(ensureUniqueFieldName(name)).addToPage(page, widgetOptions(rect, PDFLib));
  }
}

/**
 * Creates the form fields `records` of one output page. `context` holds
 * {pdfDoc, page, PDFLib, placement, baseWidth, baseHeight, outputPage,
 * ensureUniqueFieldName, fonts, log, radioGroups} (`radioGroups`, a Map
 * kept for the whole export, lets later pages join a group by its name). A field that cannot be created is
 * logged and skipped; the others follow. A label no font can draw
 * rejects with an ExportRefusal.
 */
export async function drawFormFields(records, context) {
  if (records.length === 0) return;
  let form;
  try {
    form = context.pdfDoc.getForm();
  } catch (error) {
    context.log.error(
      `The form of page ${context.outputPage} could not be opened; its ${records.length} new fields are left out.`,
      error,
    );
    return;
  }
  const fieldContext = { ...context, form };
  for (const record of records) {
    try {
      await addField(record, fieldContext);
    } catch (error) {
      if (error instanceof ExportRefusal) throw error;
      context.log.error(`Form field ${record.id} on page ${context.outputPage} could not be created.`, error);
    }
  }
}
