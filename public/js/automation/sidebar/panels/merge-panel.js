// The Merge PDFs step's panel: the file choice, the file list with its
// arrows and remove buttons, the image sizing (while an image is listed)
// and the insert position.

import { clearMergeFiles, handleMergeFilesUpload, moveMergeFile, removeMergeFile } from "../merge-files.js";
import { button, fileButton, group, h, hint, numberField, row, selectField } from "./fields.js";

function fileList(step, files) {
  if (files.length === 0) return hint("No files selected", "config-hint merge-empty");
  return h(
    "div",
    { className: "merge-file-list" },
    files.map((file, index) =>
      h("div", { className: "merge-file" }, [
        h("span", { className: "merge-file-name", text: file?.name ?? "", title: file?.name ?? "" }),
        h("span", { className: "merge-file-kind", text: file?.kind === "image" ? "Image" : "PDF" }),
        button("↑", {
          className: "merge-file-btn",
          title: "Move up",
          disabled: index === 0,
          on: { click: () => moveMergeFile(step.id, index, -1) },
        }),
        button("↓", {
          className: "merge-file-btn",
          title: "Move down",
          disabled: index === files.length - 1,
          on: { click: () => moveMergeFile(step.id, index, 1) },
        }),
        button("×", {
          className: "merge-file-btn",
          title: "Remove",
          on: { click: () => removeMergeFile(step.id, index) },
        }),
      ]),
    ),
  );
}

/** The panel content of a Merge PDFs step. */
export function mergePanel(step, { refresh }) {
  const files = Array.isArray(step.config.files) ? step.config.files : [];
  const [add, input] = fileButton("Add PDFs or Images", {
    accept: "application/pdf,.pdf,image/png,.png,image/jpeg,.jpg,.jpeg",
    multiple: true,
    onFiles: (chosen) => handleMergeFilesUpload(step.id, chosen),
  });
  const hasImage = files.some((file) => file?.kind === "image");
  return [
    group("Files to Merge", [
      row([
        add,
        input,
        button("Clear", {
          className: "config-btn",
          disabled: files.length === 0,
          on: { click: () => clearMergeFiles(step.id) },
        }),
      ]),
      fileList(step, files),
    ]),
    hasImage
      ? h("div", { className: "config-group merge-image-fit" }, [
          selectField(
            step,
            "imageFit",
            [
              ["native", "Use image size"],
              ["fit-first", "Fit to first page"],
              ["fit-last", "Fit to last page"],
            ],
            { label: "Image Sizing", fallback: "native" },
          ),
          hint("Images are centered and scaled to fit when matching a page size."),
        ])
      : null,
    group(
      "Insert Position",
      selectField(
        step,
        "position",
        [
          ["end", "At End"],
          ["start", "At Start"],
          ["after", "After Page..."],
        ],
        { fallback: "end", onChange: refresh },
      ),
    ),
    step.config.position === "after"
      ? group("After Page Number", numberField(step, "afterPage", { fallback: 1, min: 1 }))
      : null,
  ];
}
