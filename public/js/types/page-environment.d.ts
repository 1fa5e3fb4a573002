// What the page finds on `window` before its modules run: the host's API
// object, the libraries loaded by classic scripts, and the desktop bridge's
// two names (a classic script's `const` is no property of `window`, so the
// bridge defines them there itself).

interface Window {
  /** The desktop host's command bridge, present only inside the application. */
  __QUILLSPAN_HOST__?: any;
  /** Prints the Word conversion's steps when set (diagnostics). */
  __QUILLSPAN_DEBUG_DOCX?: boolean;
  isDesktopApp: boolean;
  DesktopAPI: any;
  /** pdf-lib, loaded by a classic script: the declarations its package ships. */
  PDFLib: typeof import("pdf-lib-plus-encrypt");
  fontkit: any;
  /** The document-wide query shorthands the theme's boot script defines. */
  querySelector(selectors: string): Element | null;
  querySelectorAll(selectors: string): NodeListOf<Element>;
  /** pdf.js, loaded by a classic script: the declarations its package ships. */
  pdfjsLib: typeof import("pdfjs-dist");
}
