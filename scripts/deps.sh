#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need
# (and any named as arguments), asking apt only for what is missing. Uses
# sudo when not run as root; without root and a sudo that works, it prints
# the command for root to run and stops.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev libgl-dev
  libsimpleini-dev libicu-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev ripgrep
  fonts-dejavu-core poppler-utils
  xvfb xauth
  fonts-noto-cjk
  clang libclang-rt-14-dev
  libssl-dev
  dpkg-dev file man-db shared-mime-info desktop-file-utils appstream lintian
  libgmime-3.0-dev libpoppler-cpp-dev libzip-dev libseccomp-dev notmuch
  libtesseract-dev libleptonica-dev libtiff-dev tesseract-ocr-eng tesseract-ocr-deu tesseract-ocr
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null || ! sudo true; then
    {
      echo "scripts/deps.sh: these Debian packages are missing: ${missing[*]}"
      echo "Installing them needs root, and there is no working sudo here. As root, run:"
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
      echo "then run this command again."
    } >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
