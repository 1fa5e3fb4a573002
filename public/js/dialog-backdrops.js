// Dialogs that close on a click on their backdrop from the start, and the
// signature dialog's close button; both also drop what the dialog held.

// A constant, so it stays out of the window.
const clearSignatureCanvas = () => {
  const canvas = document.getElementById("signature-canvas");
  if (!(canvas instanceof HTMLCanvasElement)) return;
  const context = canvas.getContext("2d");
  if (!context) return;
  context.save();
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.restore();
};

closeModal("password-modal", () => {
  const password = document.getElementById("pdf-password");
  if (password instanceof HTMLInputElement) password.value = "";
});
closeModal("signature-modal", clearSignatureCanvas);

document.getElementById("close-signature").addEventListener("click", () => {
  document.getElementById("signature-modal").style.display = "none";
  clearSignatureCanvas();
});
