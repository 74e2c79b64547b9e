#!/bin/sh
# Installs the Debian packages a fresh machine lacks: the toolchain, the
# libraries the system links, and the independent tools the tests compare with.
set -eu
# libpoppler-private-dev gives the print host poppler's page interpreter
# (OutputDev); fonts-urw-base35 are the standard fonts of documents that do
# not embed them.
# liblcms2-dev is linked only by benchmarks (the speed peer of the colour
# table filter and of the matrix stage) and by the tests that compare colour
# conversions with it; liblcms2-utils gives transicc for colour checks, and
# icc-profiles-free the RGB monitor profiles those checks read.
# libgtk-3-dev builds the display backend of the window toolkit; xvfb, xauth
# and xdotool give its tests a virtual display to click, type and take
# screenshots on; tesseract-ocr reads the text of a message box off such a
# screenshot; openbox is the window manager that maximises and restores a
# window by its title bar there.
pkgs="cmake ninja-build g++ clang ccache libgtest-dev libgmock-dev libbenchmark-dev
      zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libjbig-dev
      libtiff-tools netpbm jbigkit-bin libjpeg-turbo-progs ghostscript imagemagick
      poppler-utils qpdf img2pdf libimage-exiftool-perl
      pkg-config libpoppler-private-dev libfreetype-dev libfontconfig-dev fonts-urw-base35
      liblcms2-dev liblcms2-utils icc-profiles-free libgtk-3-dev xvfb xauth xdotool
      tesseract-ocr openbox"
missing=""
for p in $pkgs; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
fi
