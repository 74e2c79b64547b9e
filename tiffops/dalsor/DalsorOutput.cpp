#include "tiffops/dalsor/DalsorOutput.h"

#include <memory>
#include <new>

#include "raster/core/FileInputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/RstReadTIFFHeader.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFOption.h"
#include "tiffops/common/PagePipeline.h"
#include "tiffops/common/PageSlotName.h"

FileOutputStorage* create_file_output_storage(const char* path) {
  auto* storage = new (std::nothrow) FileOutputStorage;
  if (storage != nullptr && path != nullptr) storage->open(path);
  return storage;
}

RstWriteTIFFMultiPageManager* create_multi_page_manager(OutputStorage** storage) {
  return RstWriteTIFFMultiPageManager::create(storage != nullptr ? *storage : nullptr, 0, 0x4949);
}

int create_multi_tiff_file(PageOutputParams* params) {
  if (params == nullptr || params->multiPageManager == nullptr) return 0;
  auto* manager = static_cast<RstWriteTIFFMultiPageManager*>(params->multiPageManager);
  const char* page = page_slot_name(params->pageFile);
  if (page == nullptr) return 0;
  // The page's resolution, from its TIFF header.
  int dpi = 0;
  {
    FileInputStorage storage;
    if (!storage.open(page)) return 0;
    std::unique_ptr<RstPrivateHeader, RstPrivateHeaderRelease> header(
        RstReadTIFF::private_header(&storage, 3));
    auto* tiff = dynamic_cast<RstReadTIFFHeader*>(header.get());
    if (tiff == nullptr) return 0;
    dpi = tiff->tiff_header().x_dpi();
  }
  if (dpi <= 0) return 0;
  FileInputStorage storage;
  if (!storage.open(page)) return 0;
  PageChain reader(RstReadRaster::create(&storage, 1));
  if (!reader) return 0;
  const RstWriteTIFFOption option(static_cast<unsigned>(dpi), static_cast<unsigned>(dpi),
                                  RstEncodeType::kMMR);
  std::unique_ptr<RstWrite, RstEnd> writer(RstWriteTIFF::create(reader.get(), manager, &option));
  if (!writer) return 0;
  reader.release();  // the writer owns the chain now
  while (writer->write() != 0) {
  }
  const bool complete = writer->status() == 1;
  writer.release()->end();
  storage.close();
  return complete ? 1 : 0;
}

int delete_multi_tiff_object(PageOutputParams* params) {
  if (params == nullptr) return 0;
  // The manager goes first, while the file is still open, so that it can
  // take back a link to a page that was never completed.
  if (auto* manager = static_cast<RstWriteTIFFMultiPageManager*>(params->multiPageManager)) {
    manager->release();
  }
  if (auto* storage = static_cast<FileOutputStorage*>(params->multiPageStorage)) {
    storage->close();
    delete storage;
  }
  params->multiPageManager = nullptr;
  params->multiPageStorage = nullptr;
  return 0;
}
