// The exports of the page-file library, called by name by the graphics
// library with the page-output block and the work-folder buffer. Each runs
// under the export guard: 1 done, 0 failure, never an exception.
#include "tiffops/common/PageExportGuard.h"
#include "tiffops/common/PageOutputParams.h"
#include "tiffops/tarnel/ZNMMRPageFile.h"

TIFFOPS_EXPORT int CreateZNMMRFile(PageOutputParams* params, WorkDirBuffer* dirs) {
  return run_page_export(0, [&] { return create_znmmr_file(params, dirs); });
}
