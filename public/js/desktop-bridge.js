// The page's one wrapper of the application's native commands, and the flag
// that tells the desktop host apart from a plain browser. Loaded first among
// the page's classic scripts, so every later script and module can use both.

/** True when the host's API object existed when this script ran; never changes. */
const isDesktopApp = window.__QUILLSPAN_HOST__ != null;

const DesktopAPI = (() => {
  const host = isDesktopApp ? window.__QUILLSPAN_HOST__ : null;
  const NOT_DESKTOP = "Not in desktop mode";

  // Sends one command through the host's command bridge. Commands without
  // arguments are sent with the name alone. File contents given as bytes (a
  // Blob, an ArrayBuffer or a typed array) cross as bytes, never as a text
  // copy. Rejections pass on unchanged.
  /**
   * @param {string} command
   * @param {object} [args]
   */
  function invoke(command, args) {
    return args === undefined ? host.core.invoke(command) : host.core.invoke(command, args);
  }

  // An open command whose answered file contents ("data") come as bytes.
  function invokeForBytes(command) {
    return host.core.invoke(command, {}, { bytes: true });
  }

  return {
    available: isDesktopApp,

    /**
     * Opens one PDF: an OpenedFile, its "data" the file's bytes (a
     * Uint8Array), or null when cancelled or without the host.
     */
    async openPdfDialog() {
      return host ? invokeForBytes("open_pdf_dialog") : null;
    },

    /**
     * Saves a PDF through the native dialog. `data` is the PDF's bytes (a Blob,
     * an ArrayBuffer or a typed array) or their base64 text.
     * Answers a SaveDialogResult, or null without the host.
     */
    async savePdfDialog(data, suggestedName) {
      return host ? invoke("save_pdf_dialog", { data, suggestedName }) : null;
    },

    /** Opens one image: an OpenedFile, or null when cancelled or without the host. */
    async openImageDialog() {
      return host ? invokeForBytes("open_image_dialog") : null;
    },

    /** Opens several files: a list of OpenedFile, empty when cancelled or without the host. */
    async openFilesDialog() {
      return host ? invokeForBytes("open_files_dialog") : [];
    },

    /** Opens a certificate file: an OpenedFile, or null when cancelled or without the host. */
    async openCertificateDialog() {
      return host ? invokeForBytes("open_certificate_dialog") : null;
    },

    /**
     * Saves any output file through the native dialog. `data` is the file's
     * bytes (a Blob, an ArrayBuffer or a typed array) or their base64 text;
     * `filterName` and `extensions` (without dots) are sent as null when not
     * given. Answers a SaveDialogResult, or null without the host.
     */
    async saveFileDialog(data, suggestedName, filterName, extensions) {
      if (!host) return null;
      return invoke("save_file_dialog", {
        data,
        suggestedName,
        filterName: filterName ?? null,
        extensions: extensions ?? null,
      });
    },

    /**
     * Signs through the native command ("pdf_data" and "certificate_data" as
     * bytes or base64 text): a SigningResult; without the host a failure answer.
     */
    async signPdf(options) {
      return host ? invoke("sign_pdf", { options }) : { success: false, error: NOT_DESKTOP };
    },

    /** Whether text recognition can run: an OcrAvailability; without the host not available. */
    async isOcrAvailable() {
      return host ? invoke("is_ocr_available") : { available: false };
    },

    /**
     * Recognises the text of a PNG (its bytes, or their base64 text); `language` is sent as null when not
     * given. Answers an OcrResult; without the host a failure answer.
     */
    async performOcr(imageData, language = null) {
      if (!host) return { success: false, error: NOT_DESKTOP };
      return invoke("perform_ocr", { imageData, language: language ?? null });
    },
  };
})();

Object.defineProperty(window, "isDesktopApp", { value: isDesktopApp, enumerable: true });
window.DesktopAPI = DesktopAPI;
