// The Metadata dialog: the document's title, author, subject and keywords,
// kept for the export in the stored metadata.

import { markDocumentChanged } from "../../elements/editor-state.js";
import { getDecryptedPdfData, setDecryptedPdfDataValue } from "../../state/loaded-state.js";
import { parseKeywords, setStoredMetadata } from "./settings.js";
import { byIdOrNull } from "../../dom.js";
import { DAMAGED_DOCUMENT, messageForUser } from "../../wiring/user-words.js";

const FIELDS = ["title", "author", "subject", "keywords"];

/**
 * Binds `metadata-mode` and the dialog. Save stores the metadata; the
 * document's bytes take it too, except for an encrypted document, whose
 * bytes pdf-lib cannot write back readable (the export applies the stored
 * metadata to it).
 */
export function bindMetadataDialog() {
  const byId = byIdOrNull;
  const modal = byId("metadata-modal");
  const field = (name) => byId(`metadata-${name}`, HTMLInputElement);
  let loaded = null;
  const close = () => {
    loaded = null;
    modal.style.display = "none";
  };
  byId("metadata-mode").addEventListener("click", async () => {
    const bytes = getDecryptedPdfData();
    if (!bytes) {
      window.alert("Please load a PDF first.");
      return;
    }
    try {
      loaded = await window.PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
      field("title").value = loaded.getTitle() ?? "";
      field("author").value = loaded.getAuthor() ?? "";
      field("subject").value = loaded.getSubject() ?? "";
      field("keywords").value = loaded.getKeywords() ?? "";
      modal.style.display = "block";
    } catch (error) {
      loaded = null;
      window.alert(`Error loading PDF metadata: ${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
    }
  });
  byId("metadata-save").addEventListener("click", async () => {
    if (!loaded) return;
    try {
      const [title, author, subject] = FIELDS.slice(0, 3).map((name) => field(name).value);
      const keywords = parseKeywords(field("keywords").value);
      const metadata = { title, author, subject, keywords };
      if (!loaded.isEncrypted) {
        loaded.setTitle(title);
        loaded.setAuthor(author);
        loaded.setSubject(subject);
        if (keywords.length > 0) loaded.setKeywords(keywords);
        setDecryptedPdfDataValue(await loaded.save());
      }
      setStoredMetadata(metadata);
      markDocumentChanged();
      close();
      window.alert("Metadata updated successfully.");
    } catch (error) {
      window.alert(`Error saving metadata: ${messageForUser(error, { damaged: DAMAGED_DOCUMENT })}`);
    }
  });
  byId("metadata-cancel").addEventListener("click", close);
  byId("close-metadata").addEventListener("click", close);
}
