// The Extract Tables dialog's preview: each CSV block as a titled table of
// at most ten data rows, built from text nodes only.

import { counted, csvBlocks, previewTables } from "./preview-model.js";
import { element } from "../dom.js";

/** A heading and a line of text. */
export function showMessage(container, heading, text) {
  container.replaceChildren(element("h4", {}, heading), element("p", {}, text));
}

// A cell's text with its line feeds as line breaks, as text nodes.
function fillCell(cell, text) {
  text.split("\n").forEach((line, index) => {
    if (index > 0) cell.append(document.createElement("br"));
    cell.append(document.createTextNode(line));
  });
}

function tableRow(cells, width, tag) {
  const row = document.createElement("tr");
  for (let index = 0; index < width; index += 1) {
    const cell = document.createElement(tag);
    fillCell(cell, cells[index] ?? "");
    row.append(cell);
  }
  return row;
}

/** Fills `container` with the preview of the CSV text `csv`. */
export function displayExtractedTables(container, csv) {
  if (String(csv ?? "").trim() === "") {
    showMessage(container, "No Tables Found", "No tabular data was detected in this PDF document.");
    return;
  }
  if (csvBlocks(csv).length === 0) {
    showMessage(container, "No Tables Found", "No tabular data could be extracted from this PDF.");
    return;
  }
  const tables = previewTables(csv);
  if (tables.length === 0) {
    showMessage(container, "No Valid Tables", "The extracted data could not be formatted as tables.");
    return;
  }
  const nodes = [];
  for (const table of tables) {
    const section = element("div");
    section.className = "table-extract-preview";
    const grid = document.createElement("table");
    const head = document.createElement("thead");
    for (const cells of table.headerRows) head.append(tableRow(cells, table.width, "th"));
    const body = document.createElement("tbody");
    for (const cells of table.dataRows) body.append(tableRow(cells, table.width, "td"));
    grid.append(head, body);
    section.append(element("h4", {}, table.title), grid);
    if (table.hiddenRows > 0) section.append(element("p", {}, `... and ${counted(table.hiddenRows, "more row")}`));
    nodes.push(section);
  }
  container.replaceChildren(...nodes);
}
