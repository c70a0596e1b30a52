#!/bin/sh
# Checks the Debian package as a user would meet it: builds it from build/,
# validates its launcher and metainfo, installs it with apt-get (as root, or
# through sudo), runs the installed quillnote-cli on a fresh store, and starts
# the installed program under Xvfb with a window manager and a panel, saving
# a screenshot of the whole screen to build/installed-quillnote.png.
set -eu
cd "$(dirname "$0")/.."
here=$(pwd)
[ -d build ] || { echo "package-check: build/ is not there; run scripts/test.sh" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

rm -f build/quillnote_*.deb
(cd build && cpack -G DEB >cpack.log 2>&1) || { cat build/cpack.log >&2; exit 1; }
deb=$(ls build/quillnote_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Depends

echo "== validators"
desktop-file-validate packaging/org.quillnote.Quillnote.desktop
appstreamcli validate --no-net packaging/org.quillnote.Quillnote.metainfo.xml

echo "== install"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -q --no-install-recommends "$here/$deb" >build/apt-install.log 2>&1 ||
  { cat build/apt-install.log >&2; exit 1; }
for f in /usr/bin/quillnote /usr/bin/quillnote-cli /usr/share/applications/org.quillnote.Quillnote.desktop \
         /usr/share/metainfo/org.quillnote.Quillnote.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/org.quillnote.Quillnote.svg \
         /usr/share/icons/hicolor/48x48/apps/org.quillnote.Quillnote.png \
         /usr/share/quillnote/Tips/tip_01.htm /usr/share/quillnote/help/quillnote.hhp \
         /usr/share/quillnote/sounds/alarm.wav; do
  [ -e "$f" ] || { echo "package-check: $f is not installed" >&2; exit 1; }
done
ls /usr/share/man/man1/quillnote-cli.1* >/dev/null
desktop-file-validate /usr/share/applications/org.quillnote.Quillnote.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.quillnote.Quillnote.metainfo.xml

work=$(mktemp -d "${TMPDIR:-/tmp}/qn-package.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

echo "== installed quillnote-cli"
/usr/bin/quillnote-cli --store "$work/store" info
/usr/bin/quillnote-cli --store "$work/store" new --title "Installed" >/dev/null
/usr/bin/quillnote-cli --store "$work/store" list | grep -q "Installed" ||
  { echo "package-check: the installed quillnote-cli did not keep its note" >&2; exit 1; }

echo "== installed quillnote"
QN_XVFB_WM=1 QN_XVFB_PANEL=1 QN_SCREENSHOT_ROOT=1 QUILLNOTE_PROGRAM=/usr/bin/quillnote \
  scripts/screenshot.sh "$work/store" build/installed-quillnote.png
