// Reader nodes of JBIG streams over an InputStorage: RstReadJBIGT85 gives the
// 1-bit lines of a T.85 stream (GrayReverse, 1 = black), RstReadJBIGT43 the
// pixel lines of a T.43 stream in its colour space.
//
// A reader never hands out a line it did not decode. When the stream ends
// before the header's height (NEWLEN, or data that stops) read gives 0, with
// one warning 3; a decoding failure is reported once as a warning (its code
// negated) and ends the image the same way. reset goes back to where the
// stream started and decodes it afresh; a reader whose reset failed reads 0.
#pragma once

#include <cstdint>

#include "raster/codec/RstJBIGHeader.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstReadProcessBridge.h"

class RstReadJBIG : public RstRead {
 public:
  void header(RstHeader& header) override { header = header_; }
  unsigned line_bytes() override { return line_bytes_; }
  // Back to the start of the stream.
  void reset() override;

 protected:
  RstReadJBIG(InputStorage* storage, const RstJBIGHeader& header);
  ~RstReadJBIG() override = default;

  bool initiate() override { return true; }

  // One line from the codec object: line_bytes() or 0, with the reports
  // described above under `text`.
  unsigned read_from(TamselObject* decoder, void* line, const char* text);

  uint32_t line_bytes_;
  InputStorage* storage_;
  RstHeader header_;
  int64_t start_;

 private:
  uint32_t delivered_ = 0;
  bool ended_ = false;
};

class RstReadJBIGT85 : public RstReadJBIG {
 public:
  // A null or failed storage: -2 "RstReadJBIGT85::create()". With a header,
  // the reader takes its decoder; without, it reads one (private_header) and
  // reports -12 with the same text when there is none.
  static RstRead* create(InputStorage* storage, RstReadJBIGT85Header* header = nullptr);
  // A new header, or null: a null or failed storage -2, no memory -1, a
  // failed header its status (-1), all with "RstReadJBIGT85::private_header()".
  static RstReadJBIGT85Header* private_header(InputStorage* storage);

  // The node over a header, not yet initiated; it takes the header's
  // decoder. Null without memory.
  static RstReadJBIGT85* make(InputStorage* storage, RstReadJBIGT85Header& header);

  unsigned read(void* line) override;
  // A stream that can no longer be read: 0 "RstReadJBIGT85::reset()".
  void reset() override;

 protected:
  RstReadJBIGT85(InputStorage* storage, RstReadJBIGT85Header& header);
  ~RstReadJBIGT85() override;

  bool initiate() override;

 private:
  TamselObject* decoder_ = nullptr;
};

class RstReadJBIGT43 : public RstReadJBIG {
 public:
  // As RstReadJBIGT85::create, with "RstReadJBIGT43::create()".
  static RstRead* create(InputStorage* storage, RstReadJBIGT43Header* header = nullptr);
  // As RstReadJBIGT85::private_header, with "RstReadJBIGT43".
  static RstReadJBIGT43Header* private_header(InputStorage* storage);

  // The node over a header, not yet initiated; it takes the header's
  // decoder. Null without memory.
  static RstReadJBIGT43* make(InputStorage* storage, RstReadJBIGT43Header& header);

  unsigned read(void* line) override;
  // A stream that can no longer be read: 0 "RstReadJBIGT43::reset()".
  void reset() override;

 protected:
  RstReadJBIGT43(InputStorage* storage, RstReadJBIGT43Header& header);
  ~RstReadJBIGT43() override;

  bool initiate() override;

 private:
  TamselObject* decoder_ = nullptr;
};

// The reader of the coded bytes a node produces (RstReadProcessBridge), and
// of a storage the reader owns (RstInputOwningRead), for T.85 streams.
template <>
RstRead* RstReadProcessBridge<RstReadJBIGT85>::create(RstRead* node);
