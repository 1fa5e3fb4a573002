// Page-wide state that the main editor module reads at its top level. Declared
// with `var` so each is also a property of `window` for the other scripts;
// the modules that own each value assign it later.

/** Name of the first PDF among the last opened files, or null. */
var originalPDFFilename = null;
/** The automation's ordered list of workflow steps. */
var automationWorkflow = [];
/** True while the automation sidebar drives the editor. */
var automationMode = false;
/** The loaded CSV table ({headers, rows}) or null. */
var automationCSVData = null;
/** {stepId, type} while a page click places an element for a step, else null. */
var placementMode = null;
/** The step whose text markup the markup tool is capturing, and its kind. */
var automationMarkupStepId = null;
var automationMarkupType = null;
/** True while an automation run is in progress. */
var isGeneratingBatch = false;
