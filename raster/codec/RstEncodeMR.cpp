/*
 * Builds the MR encoder node: `create` passes the texts and a constructing lambda to
 * `create_node`.
 */
#include "raster/codec/RstEncodeMR.h"

namespace {

const RstCCITTEncodeTexts kTexts = {"RstEncodeMR::create()", "RstEncodeCCITT2D::init()",
                                    "RstEncodeMRLine::encode_line()", "RstEncodeMR::read() - "};

}  // namespace

RstEncodeMR::RstEncodeMR(RstRead* input, const RstHeader& h, const RstMROption& option)
    : RstCCITTEncodeNode(input, h, option, RstEncodeType::kMR, false, kTexts) {}

RstEncodeMR::~RstEncodeMR() = default;

RstRead* RstEncodeMR::create(RstRead* input, const RstMROption* option) {
  // The lambda captures this copy by reference, so it must not be called after `create` has
  // returned.
  const RstMROption chosen = option ? *option : RstMROption();
  return create_node(input, kTexts, [&](RstRead* source, const RstHeader& h) {
    return new (std::nothrow) RstEncodeMR(source, h, chosen);
  });
}
