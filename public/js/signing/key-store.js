// The signer's private key in the webview's IndexedDB: one record
// {id, key} holding the non-extractable WebCrypto key object itself, so the
// key's bytes never pass through the page.

export const SIGNING_KEY_DB_NAME = "quillspan-signing";
export const SIGNING_KEY_STORE_NAME = "keys";
export const SIGNING_KEY_ID = "default-signing-key";
const DB_VERSION = 1;

/** Opens the key database, creating its store on upgrade; rejects with the request's error or a text. */
export function openSigningKeyDb() {
  return new Promise((resolve, reject) => {
    if (typeof indexedDB === "undefined" || !indexedDB) {
      reject(new Error("IndexedDB is not available"));
      return;
    }
    const request = indexedDB.open(SIGNING_KEY_DB_NAME, DB_VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(SIGNING_KEY_STORE_NAME))
        db.createObjectStore(SIGNING_KEY_STORE_NAME, { keyPath: "id" });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("Failed to open signing key database"));
  });
}

// Runs `operate(store)` in one transaction and settles when it ends; the
// database is closed either way.
async function withStore(mode, operate, failure) {
  const db = await openSigningKeyDb();
  return new Promise((resolve, reject) => {
    let result;
    const transaction = db.transaction(SIGNING_KEY_STORE_NAME, mode);
    const request = operate(transaction.objectStore(SIGNING_KEY_STORE_NAME));
    request.onsuccess = () => {
      result = request.result;
    };
    transaction.oncomplete = () => {
      db.close();
      resolve(result);
    };
    transaction.onerror = () => {
      db.close();
      reject(request.error ?? transaction.error ?? new Error(failure));
    };
    transaction.onabort = () => {
      db.close();
      reject(transaction.error ?? new Error("Signing key storage aborted"));
    };
  });
}

/** Stores `privateKey` as the one signing key. */
export async function saveSigningPrivateKey(privateKey) {
  await withStore(
    "readwrite",
    (store) => store.put({ id: SIGNING_KEY_ID, key: privateKey }),
    "Failed to store signing key",
  );
}

/** The stored signing key, or null when there is none. */
export async function loadSigningPrivateKey() {
  const record = await withStore("readonly", (store) => store.get(SIGNING_KEY_ID), "Failed to load signing key");
  return record?.key ?? null;
}

/** Removes the stored signing key (when credentials could not be stored whole). */
export async function deleteSigningPrivateKey() {
  await withStore("readwrite", (store) => store.delete(SIGNING_KEY_ID), "Failed to store signing key");
}
