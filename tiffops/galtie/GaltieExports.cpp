// The export of the colour-to-monochrome library, called by the graphics
// library twice for each colour image it draws in page-file mode. It runs
// under the export guard: 1 done, 0 failure, never an exception.
#include "tiffops/common/PageExportGuard.h"
#include "tiffops/galtie/ColorToMono.h"

TIFFOPS_EXPORT int ChangeColorToMono(const void* bgr, int width, int height, void* out, int x,
                                     int y, int type, unsigned threshold) {
  return run_page_export(0, [&] {
    return change_color_to_mono(bgr, width, height, out, x, y, type, threshold) ? 1 : 0;
  });
}
