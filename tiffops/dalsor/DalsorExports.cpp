// The exports of the multi-page output library, called by name by the
// graphics library. Each runs under the export guard: no exception leaves
// it.
#include "tiffops/common/PageExportGuard.h"
#include "tiffops/dalsor/DalsorOutput.h"

TIFFOPS_EXPORT FileOutputStorage* CreateFileOutputStorageObject(const char* path) {
  FileOutputStorage* storage = nullptr;
  run_page_export(0, [&] {
    storage = create_file_output_storage(path);
    return 1;
  });
  return storage;
}

TIFFOPS_EXPORT RstWriteTIFFMultiPageManager* CreateMultiPageManagerObject(OutputStorage** storage) {
  RstWriteTIFFMultiPageManager* manager = nullptr;
  run_page_export(0, [&] {
    manager = create_multi_page_manager(storage);
    return 1;
  });
  return manager;
}

TIFFOPS_EXPORT int CreateMultiTIFFFile(PageOutputParams* params) {
  return run_page_export(0, [&] { return create_multi_tiff_file(params); });
}

// Spelled so: the graphics library finds it by this name.
TIFFOPS_EXPORT int DeleateMultiTIFFObject(PageOutputParams* params) {
  return run_page_export(0, [&] { return delete_multi_tiff_object(params); });
}
