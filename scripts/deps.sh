#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running Orvane need;
# with --tests also those that the tests, the package checks and CI need
# (and, either way, any packages named as arguments), asking apt only for
# what is missing. --list prints the packages it would look for and stops.
# Uses sudo when not run as root; without root and a sudo that works, it
# prints the command for root to run and stops.
set -euo pipefail

# Building and running: the compiler, Qt, the libraries (libcurl for IMAP,
# qtkeychain for a mail password kept in the desktop's keyring), Python (a table
# generated when building), a font, the CMaps PDFs name.
build_and_run=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  libsimpleini-dev libicu-dev libsqlite3-dev libssl-dev
  libgmime-3.0-dev libpoppler-cpp-dev libzip-dev libseccomp-dev libcurl4-openssl-dev
  qtkeychain-qt6-dev
  python3 fonts-dejavu-core poppler-data
  libtesseract-dev libleptonica-dev libtiff-dev tesseract-ocr-eng tesseract-ocr-deu
)
# The tests and CI: Google Test and Benchmark, the tools the tests run,
# an X server for the window tests, the session and accessibility buses
# and Python's AT-SPI client for the screen reader test, CJK fonts, clang
# for the fuzz targets, the IMAP server the fetch tests start and the mail
# syncer its benchmark runs beside, the package's validators.
tests=(
  git libgtest-dev libgmock-dev libbenchmark-dev ripgrep
  poppler-utils xvfb xauth fonts-noto-cjk
  dbus at-spi2-core python3-pyatspi
  clang libclang-rt-14-dev
  dpkg-dev file man-db shared-mime-info desktop-file-utils appstream lintian
  notmuch dovecot-imapd isync
)

list=false
packages=("${build_and_run[@]}")
for arg in "$@"; do
  case $arg in
    --tests) packages+=("${tests[@]}") ;;
    --list) list=true ;;
    *) packages+=("$arg") ;;
  esac
done
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
