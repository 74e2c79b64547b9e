/*
 * Turns the header read from a JPEG stream into what a TIFF page needs: its layout and resolution,
 * or its table set. The probe creates the header object and hands it on, and nested_header or
 * tables then owns it until it returns.
 */
#include "raster/tiff/RstEmbeddedJPEGProbe.h"

#include <memory>
#include <new>

#include "raster/jpeg/RstReadJFIFHeader.h"
#include "raster/jpeg/RstReadJPEGFaxHeader.h"

bool rst_embedded_jpeg::nested_header(RstReadJPEGHeader* probed,
                                      RstTIFFIFDReader::NestedInfo& info) {
  RstPrivateHeaderPtr<RstReadJPEGHeader> header(probed);
  if (!header) return false;
  // Assigns just the RstHeader part of info, so the two resolutions have to be copied separately.
  static_cast<RstHeader&>(info) = header->rst_header();
  info.x_resolution = static_cast<uint32_t>(header->x_resolution());
  info.y_resolution = static_cast<uint32_t>(header->y_resolution());
  return true;
}

bool rst_embedded_jpeg::tables(RstReadJPEGHeader* probed, CountedPointer<RstJPEGTables>& out) {
  RstPrivateHeaderPtr<RstReadJPEGHeader> header(probed);
  if (!header) return false;
  std::unique_ptr<RstJPEGOption> option(header->create_option());
  // A header that yields no option leaves out untouched and still returns true, so success alone
  // does not promise tables.
  if (option) out = option->tables();
  return true;
}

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

const RstTIFFJPEGProbe* rst_embedded_jpeg_probe() {
  return rst_embedded_jpeg_probe_of<rst_probe_embedded_jpeg>();
}
