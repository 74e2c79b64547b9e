/*
 * Turns a named PDF file into either a page's header or a page's reader, and offers both to the
 * reader factory as one table row. Both ways in check the reader switch first, then the storage's
 * state, then its name, and only the middle check reports. A reader is built in two stages: a
 * maker paints the page into an MRC canvas, then a painting takes that canvas over and is
 * returned.
 */
#include "raster/mrc/RstReadPDF.h"

#include <memory>
#include <new>

#include "raster/core/OutputStorage.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstRoot.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScale.h"
#include "raster/mrc/RstComposeMRCCanvas.h"
#include "raster/mrc/RstMRCCanvas.h"
#include "raster/mrc/RstReadPDFToMRCCanvasImpl.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadRaster.h"

namespace {
constexpr const char* kProbeText = "RstReadPDF::private_header()";
constexpr const char* kCreateText = "RstReadPDF::create()";

bool switch_on() {
  const RstStatusCenter* centre = RstStatusCenter::instance();
  // Without a status centre there is nothing to ask, and the reader counts as on.
  return !centre || centre->reader_switch(RstReadPDF::kReaderSwitch);
}

// The core opens the file by its name: only a storage with a name can be a
// PDF file to it.
bool named(InputStorage* storage) {
  const auto* namable = dynamic_cast<const Namable*>(storage);
  return namable != nullptr && !namable->name().empty();
}

RstPrivateHeader* probe(InputStorage* storage, unsigned page) {
  return RstReadPDF::private_header(storage, page);
}

// The downcast holds because the factory row pairs this function with probe, whose headers are
// RstReadPDFHeader objects.
RstRead* create_from_probe(InputStorage* storage, RstPrivateHeader* header) {
  return RstReadPDF::create(storage, static_cast<RstReadPDFHeader*>(header));
}

constexpr RstReadRasterFormat kFormat{RstReadRaster::kPDF, probe, create_from_probe};
}  // namespace

RstReadPDFHeader* RstReadPDF::private_header(InputStorage* storage, unsigned page) {
  // Comes before the argument check, so a switched-off reader gives null without a report even for
  // a null storage.
  if (!switch_on()) return nullptr;
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kProbeText);
    return nullptr;
  }
  if (!named(storage)) return nullptr;
  RstPrivateHeaderHolder<RstReadPDFHeader> header(new (std::nothrow)
                                                      RstReadPDFHeader(storage, page));
  if (!header) {
    rst_report(RST_STATUS_NO_MEMORY, kProbeText);
    return nullptr;
  }
  if (!header->initialize()) return nullptr;
  return header.release();
}

// Only the page number is taken from the header; the page is read again from the storage. A header
// asked for page 0 moves to 1 once page 1 shows an image layer, so one still at 0 had its page 1
// refused or not read.
RstRead* RstReadPDF::create(InputStorage* storage, RstReadPDFHeader* header) {
  // A header of page 0 describes page 1 (with the later pages chained).
  return create(storage, header && header->page() != 0 ? header->page() : 1u);
}

RstRead* RstReadPDF::create(InputStorage* storage, unsigned page) {
  if (!switch_on()) return nullptr;
  if (!storage || storage->fail() || page == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (!named(storage)) return nullptr;
  // The maker is ended on every way out; the canvas is deleted unless the
  // painting took it.
  RstNodeHolder<RstReadPDFToMRCCanvasImpl> maker(RstReadPDFToMRCCanvasImpl::create(storage, page));
  if (!maker) return nullptr;
  std::unique_ptr<RstMRCCanvas, RstCanvasDelete> canvas(maker->make());
  if (!canvas) return nullptr;
  RstScale::Linear linear;
  RstRead* page_reader = RstComposeMRCCanvas::create(canvas.get(), 1.0, linear);
  // Released only after success: when the painting could not be made, the canvas is still held
  // here and is deleted on return.
  if (page_reader) canvas.release();  // the painting owns it now
  return page_reader;
}

const RstReadRasterFormat* RstReadPDF::raster_format() { return &kFormat; }
