#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quillspan need, only when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver libpoppler-glib-dev
  libbrotli-dev brotli libcurl4-openssl-dev libsodium-dev libarchive-dev
  nlohmann-json3-dev libgtest-dev googletest
  xvfb xauth xdotool x11-utils imagemagick
  chromium qpdf poppler-utils mupdf-tools
  # Text recognition, update-package signatures, and independent encoders for the stream-filter fixtures.
  tesseract-ocr tesseract-ocr-eng minisign ghostscript openssl
  # WebKit's sandbox for the web processes.
  bubblewrap xdg-dbus-proxy
  # An independent reader of QR codes and barcodes for the code tests.
  zbar-tools
  # An independent reader of the Word export's .docx files.
  python3-docx
  nodejs npm
  # Validators of the installed desktop entry and AppStream metadata.
  desktop-file-utils appstream
  # Fonts staged under /fonts/, their CFF-to-TrueType conversion and fontconfig's fc-scan for the font tests.
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core fonts-dejavu-extra
  fonts-lato fonts-open-sans fonts-roboto-unhinted fonts-urw-base35 fonts-cabin fonts-noto-core
  python3-fonttools fontconfig
)

# One query for every package (one a package took seconds of a test run's set-up).
declare -A status_of=()
while read -r name status; do
  [[ $status == "install ok installed" ]] && status_of[$name]=$status
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n ${status_of[$p]:-} ]] || missing+=("$p")
done
# node and npm may come from outside Debian; only install them when the commands are absent.
filtered=()
for p in "${missing[@]}"; do
  case "$p" in
    nodejs) command -v node >/dev/null || filtered+=("$p") ;;
    npm) command -v npm >/dev/null || filtered+=("$p") ;;
    *) filtered+=("$p") ;;
  esac
done
missing=("${filtered[@]}")

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
