// The open-password dialog: asks for the password of an encrypted PDF and
// answers the typed text, or null when the user cancels.

import { byIdOrNull } from "../dom.js";

const RETRY_MESSAGE = "Incorrect password. Please try again.";
const EMPTY_MESSAGE = "Please enter the password.";
const PROMPT_TAIL = " is password protected. Enter its password to open and edit it.";
const FALLBACK_QUESTION = "Enter the PDF password";

/**
 * The dialog's nodes, or null when one of them is missing.
 * @returns {{ dialog: HTMLElement, message: HTMLElement, error: HTMLElement, input: HTMLInputElement, unlock: HTMLElement, cancel: HTMLElement } | null}
 */
function promptElements() {
  const elements = {
    dialog: byIdOrNull("password-prompt"),
    message: byIdOrNull("password-prompt-message"),
    error: byIdOrNull("password-error"),
    input: byIdOrNull("pdf-open-password", HTMLInputElement),
    unlock: byIdOrNull("password-unlock"),
    cancel: byIdOrNull("password-cancel"),
  };
  const { dialog, message, error, input, unlock, cancel } = elements;
  return dialog && message && error && input && unlock && cancel
    ? { dialog, message, error, input, unlock, cancel }
    : null;
}

/** The prompt's message line for a file name (none: "this PDF"). */
export function passwordPromptMessage(filename) {
  return `${filename ? `"${filename}"` : "this PDF"}${PROMPT_TAIL}`;
}

/**
 * Shows the dialog and resolves to the typed password, or null on Cancel,
 * a click on the backdrop or Escape. `retry` shows the incorrect-password
 * line. Without the dialog's markup the page's plain prompt is used.
 */
export function promptForPdfOpenPassword({ filename = null, retry = false } = {}) {
  const elements = promptElements();
  if (!elements) return Promise.resolve(window.prompt(FALLBACK_QUESTION));
  const { dialog, message, error, input, unlock, cancel } = elements;
  const closeButton = dialog.querySelector(".close-btn");

  return new Promise((resolve) => {
    const listeners = [];
    /**
     * @param {EventTarget | null} target
     * @param {string} type
     * @param {(event: any) => void} handler
     * @param {AddEventListenerOptions} [options]
     */
    const listen = (target, type, handler, options) => {
      if (!target) return;
      target.addEventListener(type, handler, options);
      listeners.push(() => target.removeEventListener(type, handler, options));
    };
    const close = (answer) => {
      dialog.style.display = "none";
      input.value = "";
      for (const remove of listeners) remove();
      resolve(answer);
    };
    const submit = () => {
      if (input.value === "") {
        error.textContent = EMPTY_MESSAGE;
        input.focus();
        return;
      }
      close(input.value);
    };

    listen(unlock, "click", submit);
    listen(cancel, "click", () => close(null));
    listen(closeButton, "click", () => close(null));
    listen(dialog, "click", (event) => {
      if (event.target === dialog) close(null);
    });
    listen(input, "keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        submit();
      }
    });
    // Caught on the window before any other key handler, and stopped there.
    listen(
      window,
      "keydown",
      (event) => {
        if (event.key !== "Escape") return;
        event.preventDefault();
        event.stopImmediatePropagation();
        close(null);
      },
      { capture: true },
    );

    message.textContent = passwordPromptMessage(filename);
    error.textContent = retry ? RETRY_MESSAGE : "";
    input.value = "";
    dialog.style.display = "block";
    input.focus();
  });
}
