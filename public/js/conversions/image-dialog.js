// The options dialog of Extract Images: which pages and which format.
// Built when asked for and removed from the page when it closes.

import { make } from "../dom.js";

/** "This document has <n> pages." ("page" for one). */
export function pageCountLine(count) {
  return `This document has ${count} ${count === 1 ? "page" : "pages"}.`;
}

/**
 * Shows the modal dialog "Extract images" for a document of `pageCount`
 * pages. Answers {pages, format} on Extract (an empty pages field counts as
 * "all"), or null when cancelled.
 */
export function askImageExtractionOptions(pageCount, { document = globalThis.document } = {}) {
  return new Promise((resolve) => {
    const pages = make(
      "input",
      {
        type: "text",
        id: "extract-images-pages",
        value: "all",
        placeholder: "all or 1-3, 5",
      },
      [],
      document,
    );
    const format = make(
      "select",
      { id: "extract-images-format" },
      [
        make("option", { value: "png", textContent: "PNG" }, [], document),
        make("option", { value: "jpg", textContent: "JPEG" }, [], document),
      ],
      document,
    );
    const cancel = make(
      "button",
      {
        type: "button",
        className: "btn btn-secondary",
        textContent: "Cancel",
      },
      [],
      document,
    );
    const extract = make(
      "button",
      {
        type: "button",
        className: "btn btn-primary",
        textContent: "Extract",
      },
      [],
      document,
    );
    const title = make("h3", { id: "extract-images-title", textContent: "Extract images" }, [], document);
    const modal = make(
      "div",
      { id: "extract-images-modal", className: "signature-modal" },
      [
        make(
          "div",
          { className: "modal-content" },
          [
            make("div", { className: "modal-header" }, [title], document),
            make(
              "div",
              { className: "modal-body" },
              [
                make(
                  "p",
                  {
                    textContent: "Normal and inline images are included; reused images are exported once.",
                  },
                  [],
                  document,
                ),
                make("label", { htmlFor: pages.id, textContent: "Pages" }, [], document),
                pages,
                make("p", { className: "extract-images-count", textContent: pageCountLine(pageCount) }, [], document),
                make("label", { htmlFor: format.id, textContent: "Format" }, [], document),
                format,
              ],
              document,
            ),
            make("div", { className: "modal-footer" }, [cancel, extract], document),
          ],
          document,
        ),
      ],
      document,
    );
    modal.setAttribute("role", "dialog");
    modal.setAttribute("aria-modal", "true");
    modal.setAttribute("aria-labelledby", title.id);
    modal.style.display = "block";
    const close = (answer) => {
      modal.remove();
      resolve(answer);
    };
    cancel.addEventListener("click", () => close(null));
    extract.addEventListener("click", () =>
      close({ pages: pages.value.trim() === "" ? "all" : pages.value, format: format.value }),
    );
    document.body.append(modal);
    pages.focus();
  });
}
