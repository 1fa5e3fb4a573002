// Entry of the optimizer bundle (/lib/zez-aduz/optimize-browser.js), loaded
// by the compression worker. Its one export is the optimizer's entry; the
// byte buffer the JPEG codec needs is installed as the bundle is evaluated
// (and checked again by each call).
import { installBrowserBufferFacility } from "./browser/buffer";

installBrowserBufferFacility();

export { optimizePdfStructurallyBrowser } from "./browser/optimize-entry";
