#!/bin/sh
# Installs the Debian 12 packages Quillnote builds, runs and tests with.
# Runs apt-get as root (through sudo when started as another user); does
# nothing when every package is already there.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config git ccache
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwebkit2gtk-4.0-dev
  zlib1g-dev libminizip-dev libturbojpeg0-dev libjpeg-dev libcurl4-openssl-dev libsdl2-dev libicu-dev libfontconfig-dev libxml2-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libxml2-utils
  nlohmann-json3-dev libcli11-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool openbox imagemagick dbus-x11 dbus-daemon
  python3 python3-aiosmtpd zip unzip poppler-utils xdg-utils
  librsvg2-bin desktop-file-utils appstream tint2 dpkg-dev clang libclang-rt-14-dev lld"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
