#!/usr/bin/env bash
# Installs the Debian packages lumivue needs. Quiet and quick when all are present.
#   scripts/deps.sh build   — to build and run the viewer
#   scripts/deps.sh test    — also what the test suite and benchmarks use
#   scripts/deps.sh bench   — also the other viewers the launch benchmark races
set -euo pipefail

build_pkgs=(
  cmake g++ make ninja-build pkg-config
  qtbase5-dev qtdeclarative5-dev qtdeclarative5-dev-tools qtquickcontrols2-5-dev qttools5-dev qttools5-dev-tools
  libqt5svg5-dev libqt5sql5-sqlite
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls
  qml-module-qtquick-controls2 qml-module-qtquick-dialogs qml-module-qtquick-layouts
  qml-module-qtgraphicaleffects qml-module-qtqml-models2 qml-module-qt-labs-folderlistmodel
  qt5-image-formats-plugins kimageformat-plugins
  liblcms2-dev liblcms2-utils libgs-common ghostscript libkf5kdcraw-dev libquazip1-qt5-dev libqrcodegencpp-dev
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libdeflate-dev libtiff-dev libseccomp-dev zlib1g-dev
  libpoppler-qt5-dev libpoppler-private-dev
  libssl-dev shared-mime-info qtkeychain-qt5-dev libcpp-httplib-dev libsqlite3-dev
  libhiredis-dev
  fonts-noto-core
)
test_pkgs=(
  xvfb xauth dbus xdotool openbox x11-utils wmctrl libx11-dev libxdamage-dev gnome-keyring
  libbenchmark-dev
  libjpeg-turbo-progs imagemagick libvips-tools libimage-exiftool-perl libjxl-tools
  clang libclang-rt-14-dev python3 openssl
  desktop-file-utils appstream
  cups-daemon cups-client poppler-utils
  redis-server zbar-tools netcat-openbsd socat
)
# Only for bench/launch/run-launch.sh; each is tried alone and a viewer that
# cannot be installed is left out (the benchmark skips what is missing).
# tumbler: without it ristretto puts a dialog over the picture.
bench_pkgs=(
  feh nsxiv ristretto tumbler qimgv geeqie gwenview eog gthumb
)

profile=${1:-build}
pkgs=("${build_pkgs[@]}")
[ "$profile" = test ] || [ "$profile" = bench ] && pkgs+=("${test_pkgs[@]}")
[ "$profile" = bench ] && pkgs+=("${bench_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
if [ "$profile" != bench ]; then
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  exit 0
fi
for p in "${missing[@]}"; do
  $sudo apt-get install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 || echo "Not installed: $p"
done
