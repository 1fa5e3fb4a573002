// What the page finds on `window` before its modules run: the host's API
// object, the libraries loaded by classic scripts (typed from the
// declarations their packages ship), and the desktop bridge's two names (a
// classic script's `const` is no property of `window`, so the bridge
// defines them there itself). The libraries are globals, so they are read
// the same through `window` and `globalThis`.

interface Window {
  /** The desktop host's command bridge, present only inside the application. */
  __QUILLSPAN_HOST__?: any;
  /** Prints the Word conversion's steps when set (diagnostics). */
  __QUILLSPAN_DEBUG_DOCX?: boolean;
  isDesktopApp: boolean;
  DesktopAPI: any;
  /** The document-wide query shorthands the theme's boot script defines. */
  querySelector(selectors: string): Element | null;
  querySelectorAll(selectors: string): NodeListOf<Element>;
}

/** pdf-lib, loaded by a classic script. */
declare var PDFLib: typeof import("pdf-lib-plus-encrypt");
/** pdf.js, loaded by a classic script. */
declare var pdfjsLib: typeof import("pdfjs-dist");
/** fontkit, loaded by a classic script, registered with pdf-lib on first use. */
declare var fontkit: import("pdf-lib-plus-encrypt/cjs/types/fontkit").Fontkit;
/** JSZip, loaded on first use by the split. */
declare var JSZip: typeof import("jszip");
/** The signing libraries, loaded by the PKI bundle. */
declare var pkijs: typeof import("pkijs");
declare var asn1js: typeof import("asn1js");
/** The browser's task scheduler, where it has one. */
declare var scheduler: { yield(): Promise<void> } | undefined;
/** Log the text redaction's and the password protection's steps when set (diagnostics). */
declare var __QUILLSPAN_DEBUG_TEXT_REDACTION: boolean | undefined;
declare var __QUILLSPAN_DEBUG_PASSWORD_PROTECT: boolean | undefined;
