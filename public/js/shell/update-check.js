// Asking the desktop host whether a newer version exists, and reading its
// download events into the bar's progress texts. No DOM.

const CHECK_COMMAND = "plugin:updater|check";
const DOWNLOAD_AND_INSTALL_COMMAND = "plugin:updater|download_and_install";
const RESTART_COMMAND = "plugin:process|restart";

function hostObject() {
  return typeof window === "undefined" ? null : (window.__QUILLSPAN_HOST__ ?? null);
}

/**
 * The update the host offers, or null: through the host's update member
 * when it has one, else through its command bridge ("plugin:updater|check");
 * null without either.
 */
export async function checkForHostUpdate(host = hostObject()) {
  if (!host) return null;
  if (typeof host.updater?.check === "function") return host.updater.check();
  const invoke = host.core?.invoke;
  const Channel = host.core?.Channel;
  if (typeof invoke !== "function" || typeof Channel !== "function") return null;
  const metadata = await invoke(CHECK_COMMAND, {});
  if (!metadata) return null;
  const { rid, currentVersion, version, date, body, rawJson } = metadata;
  return {
    rid,
    currentVersion,
    version,
    date,
    body,
    rawJson,
    downloadAndInstall(onEvent) {
      const channel = new Channel((message) => onEvent?.(message));
      return invoke(DOWNLOAD_AND_INSTALL_COMMAND, { rid, onEvent: channel });
    },
  };
}

/** Restarts the application: the host's `process.relaunch`, else "plugin:process|restart". */
export function restartApplication(host = hostObject()) {
  if (typeof host?.process?.relaunch === "function") return host.process.relaunch();
  return host.core.invoke(RESTART_COMMAND);
}

function byteCount(value) {
  const number = Number(value);
  return Number.isFinite(number) && number > 0 ? number : 0;
}

/**
 * Folds one download event into the progress {total, downloaded, text}.
 * Both spellings of the data keys are read; a missing value counts as 0;
 * the share never shows above 100 %. Unknown events change nothing.
 */
export function foldDownloadEvent(progress, message) {
  const data = message?.data ?? {};
  switch (message?.event) {
    case "Started": {
      const total = byteCount(data.content_length ?? data.contentLength);
      return { total, downloaded: 0, text: "Downloading... 0%" };
    }
    case "Progress": {
      const downloaded = progress.downloaded + byteCount(data.chunk_length ?? data.chunkLength);
      const text =
        progress.total > 0
          ? `Downloading... ${Math.min(100, Math.round((downloaded / progress.total) * 100))}%`
          : progress.text;
      return { ...progress, downloaded, text };
    }
    case "Finished":
      return { ...progress, text: "Installing... Restarting app..." };
    default:
      return progress;
  }
}

/** The text after "Update failed: " for a rejection: its message, else the value as text, else "Unknown error". */
export function describeUpdateFailure(reason) {
  if (reason instanceof Error && reason.message) return reason.message;
  if (reason && typeof reason === "object" && typeof reason.message === "string" && reason.message)
    return reason.message;
  if (reason !== undefined && reason !== null && String(reason) !== "" && typeof reason !== "object")
    return String(reason);
  return "Unknown error";
}
