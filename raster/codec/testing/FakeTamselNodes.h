// Nodes over the fake codec objects: a raster reader whose decoder is the
// fake decoder, and a push writer whose encoder is the fake encoder. They
// stand for the GIF, LZW, JPEG and JBIG nodes in tests of the layer.
#pragma once

#include <cstdint>

#include "raster/codec/RstPushWriteTamsel.h"
#include "raster/codec/RstReadRasterTamsel.h"
#include "raster/codec/RstWriteTamselHeader.h"
#include "raster/codec/testing/FakeTamselObjects.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"

class RstReadFakeRaster : public RstReadRasterTamsel {
 public:
  static RstRead* create(InputStorage* storage, const FakeDecoderConfig& config) {
    RstNodeHolder<RstReadFakeRaster> holder(new (std::nothrow) RstReadFakeRaster(storage, config));
    return rst_create_end(holder);
  }

 protected:
  RstReadFakeRaster(InputStorage* storage, const FakeDecoderConfig& config)
      : RstReadRasterTamsel(storage), config_(config) {}
  ~RstReadFakeRaster() override = default;

  TamselObject* create_decoder() override { return fake_tamsel_decoder_create(stream(), config_); }

 private:
  FakeDecoderConfig config_;
};

class RstPushWriteFake : public RstPushWriteTamsel {
 public:
  // The writer initiated, or null (ended) when that failed.
  static RstPushWrite* create(OutputStorage* target, const RstHeader& header, int32_t bit_reverse,
                              const FakeEncoderConfig& config, int32_t value = 0) {
    RstNodeHolder<RstPushWrite> holder(
        new (std::nothrow) RstPushWriteFake(target, header, bit_reverse, config, value));
    return rst_create_end(holder);
  }

 protected:
  RstPushWriteFake(OutputStorage* target, const RstHeader& header, int32_t bit_reverse,
                   const FakeEncoderConfig& config, int32_t value)
      : RstPushWriteTamsel(target, header, bit_reverse), config_(config), record_(header, value) {
    // The fake code keeps the raw lines; the output link says so.
    header_.encode_type = RstEncodeType::kJBIGT85;
  }
  ~RstPushWriteFake() override = default;

  TamselObject* create_encoder() override { return fake_tamsel_encoder_create(stream(), config_); }
  int32_t encoder_header() override {
    TamselObject* e = encoder();
    if (!record_.data()) return RST_STATUS_NO_MEMORY;
    return e->header(e, record_.data());
  }

 private:
  FakeEncoderConfig config_;
  RstWriteTamselHeader record_;
};
