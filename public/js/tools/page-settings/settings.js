// The document-wide settings, kept with the page state (the view sizes the
// watermark preview from them); the tools and the automation import them
// from here.
export {
  pageNumberSettings,
  watermarkSettings,
  PAGE_NUMBER_SIZE,
  WATERMARK_SIZE,
  WATERMARK_OPACITY_PERCENT,
  getStoredMetadata,
  setStoredMetadata,
  wholeNumberInRange,
  parseKeywords,
} from "../../state/page-settings.js";
