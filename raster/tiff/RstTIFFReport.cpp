#include "raster/tiff/RstTIFFReport.h"

// Wired to the status centre once it is available.
void rst_tiff_report(int, const char*) {}
