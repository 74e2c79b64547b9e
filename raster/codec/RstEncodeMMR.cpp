/*
 * Builds the MMR encoder node through `create_node`, which takes the texts and a lambda that
 * constructs the node for a given source and header.
 */
#include "raster/codec/RstEncodeMMR.h"

namespace {

const RstCCITTEncodeTexts kTexts = {"RstEncodeMMR::create()", "RstEncodeCCITT2D::init()",
                                    "RstEncodeMMRLine::encode_line()", "RstEncodeMMR::read() - "};

}  // namespace

RstEncodeMMR::RstEncodeMMR(RstRead* input, const RstHeader& h, const RstMMROption& option)
    : RstCCITTEncodeNode(input, h, option, RstEncodeType::kMMR, true, kTexts) {}

RstEncodeMMR::~RstEncodeMMR() = default;

RstRead* RstEncodeMMR::create(RstRead* input, const RstMMROption* option) {
  const RstMMROption chosen = option ? *option : RstMMROption();
  return create_node(input, kTexts, [&](RstRead* source, const RstHeader& h) {
    // The `new` does not throw, so a failed allocation reaches `create_node` as a null pointer.
    return new (std::nothrow) RstEncodeMMR(source, h, chosen);
  });
}
