#include "raster/tiff/RstEmbeddedJPEGProbe.h"

#include <memory>
#include <new>

#include "raster/jpeg/RstReadJFIFHeader.h"
#include "raster/jpeg/RstReadJPEGFaxHeader.h"

namespace {

bool nested_header(InputStorage& stream, RstTIFFIFDReader::NestedInfo& info) {
  RstPrivateHeaderPtr<RstReadJPEGHeader> header(rst_probe_embedded_jpeg(stream));
  if (!header) return false;
  static_cast<RstHeader&>(info) = header->rst_header();
  info.x_resolution = static_cast<uint32_t>(header->x_resolution());
  info.y_resolution = static_cast<uint32_t>(header->y_resolution());
  return true;
}

bool tables(InputStorage& stream, CountedPointer<RstJPEGTables>& out) {
  RstPrivateHeaderPtr<RstReadJPEGHeader> header(rst_probe_embedded_jpeg(stream));
  if (!header) return false;
  std::unique_ptr<RstJPEGOption> option(header->create_option());
  if (option) out = option->tables();
  return true;
}

constexpr RstTIFFJPEGProbe kProbe{nested_header, tables};

}  // namespace

RstReadJPEGHeader* rst_probe_embedded_jpeg(InputStorage& stream) {
  const int64_t start = stream.tell();
  if (RstReadJPEGHeader* h = RstReadJFIF::private_header(&stream)) return h;
  stream.seek(start);
  if (RstReadJPEGHeader* h = RstReadJPEGFax::private_header(&stream)) return h;
  stream.seek(start);
  RstReadJPEGHeader* h =
      RstReadJPEGHeader::check_header(new (std::nothrow) RstReadJPEGHeader(stream, true));
  stream.seek(start);
  return h;
}

const RstTIFFJPEGProbe* rst_embedded_jpeg_probe() { return &kProbe; }
