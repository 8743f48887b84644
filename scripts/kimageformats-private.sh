#!/usr/bin/env bash
# Unpacks KDE's image-format plug-ins (Debian kimageformat-plugins) into a
# folder of their own instead of installing them, for a machine where tests
# must see them compete with ours without changing what other programs load:
#   scripts/kimageformats-private.sh DIR
# prints the plug-in folder to configure the tests with:
#   scripts/build.sh build-test -DLUMIVUE_EXTRA_QT_PLUGINS=<printed folder>
# The libraries the plug-ins link (libavif, libheif, libjxl, OpenEXR, libraw)
# must be installed; `ldd` on the unpacked plug-ins shows any that are missing.
set -euo pipefail
dir=$(realpath -m "$1")
mkdir -p "$dir"
cd "$dir"
rm -f kimageformat-plugins_*.deb
apt-get download kimageformat-plugins >/dev/null 2>&1
dpkg-deb -x kimageformat-plugins_*.deb .
rm -f kimageformat-plugins_*.deb
echo "$dir/usr/lib/$(gcc -print-multiarch)/qt5/plugins"
