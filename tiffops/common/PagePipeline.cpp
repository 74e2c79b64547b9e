/*
 * Opens page images as raster readers and drains a node chain into a single-page TIFF. The writer
 * pulls rows through the chain until write() returns 0, and its final status decides whether the
 * output stays. On early returns and exceptions, destructors end the nodes and delete the begun
 * file.
 */
#include "tiffops/common/PagePipeline.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "platform/files/path_map.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstWrite.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFOption.h"

namespace {

// Deletes a begun output file unless the page was completed.
class BegunFile {
 public:
  explicit BegunFile(std::string path) : path_(std::move(path)) {}
  ~BegunFile() {
    if (!done_) ::unlink(path_.c_str());
  }
  BegunFile(const BegunFile&) = delete;
  BegunFile& operator=(const BegunFile&) = delete;
  void done() { done_ = true; }

 private:
  std::string path_;
  bool done_ = false;
};

}  // namespace

RstRead* PageImageFile::open(const char* path, Reader reader) {
  if (path == nullptr || !storage_.open(platform::posix_path_ansi(path))) return nullptr;
  return reader == Reader::kTIFF ? RstReadTIFF::create(&storage_, 1)
                                 : RstReadRaster::create(&storage_, 1);
}

bool write_page_tiff(RstRead* head, unsigned xres, unsigned yres, const char* path,
                     int encode_type) {
  std::unique_ptr<RstRead, RstEnd> chain(head);
  if (!chain || path == nullptr) return false;
  // A refused resolution is reported before the output is touched.
  const RstWriteTIFFOption option(xres, yres, encode_type);
  const std::string file = platform::posix_path_ansi(path);
  FileOutputStorage storage;
  if (!storage.open(file)) return false;
  // Armed only after the open succeeds, so a failed open does not unlink a file already under that
  // name.
  BegunFile begun(file);
  std::unique_ptr<RstWrite, RstEnd> writer(RstWriteTIFF::create(chain.get(), &storage, &option));
  if (!writer) return false;
  // Until create succeeds, the chain still ends the head on a null result or an exception.
  chain.release();  // the writer owns the chain now
  while (writer->write() != 0) {
  }
  // A return of 0 ends the loop on failure too, so only status 1 counts as complete; it is read
  // before end() gives up the writer.
  const bool complete = writer->status() == 1;
  writer.release()->end();
  storage.close();
  if (complete) begun.done();
  return complete;
}
