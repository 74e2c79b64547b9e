#!/bin/sh
# The demo: print the demo document through the driver into a multi-page MMR
# TIFF. The print path is not built yet; say what the demo will do.
set -eu
echo "make demo: will print data/demo through the driver into a multi-page MMR TIFF (print path not built yet)"
