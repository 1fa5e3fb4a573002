// The options dialog of Extract Images: which pages and which format.
// Built when asked for and removed from the page when it closes.

function element(document, tag, properties = {}, children = []) {
  const node = Object.assign(document.createElement(tag), properties);
  for (const child of children) node.append(child);
  return node;
}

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
    const pages = element(document, "input", {
      type: "text",
      id: "extract-images-pages",
      value: "all",
      placeholder: "all or 1-3, 5",
    });
    const format = element(document, "select", { id: "extract-images-format" }, [
      element(document, "option", { value: "png", textContent: "PNG" }),
      element(document, "option", { value: "jpg", textContent: "JPEG" }),
    ]);
    const cancel = element(document, "button", {
      type: "button",
      className: "btn btn-secondary",
      textContent: "Cancel",
    });
    const extract = element(document, "button", {
      type: "button",
      className: "btn btn-primary",
      textContent: "Extract",
    });
    const title = element(document, "h3", { id: "extract-images-title", textContent: "Extract images" });
    const modal = element(document, "div", { id: "extract-images-modal", className: "signature-modal" }, [
      element(document, "div", { className: "modal-content" }, [
        element(document, "div", { className: "modal-header" }, [title]),
        element(document, "div", { className: "modal-body" }, [
          element(document, "p", {
            textContent: "Normal and inline images are included; reused images are exported once.",
          }),
          element(document, "label", { htmlFor: pages.id, textContent: "Pages" }),
          pages,
          element(document, "p", { className: "extract-images-count", textContent: pageCountLine(pageCount) }),
          element(document, "label", { htmlFor: format.id, textContent: "Format" }),
          format,
        ]),
        element(document, "div", { className: "modal-footer" }, [cancel, extract]),
      ]),
    ]);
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
