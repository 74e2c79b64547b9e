/*
 * Builds the MH encoder node: `create` settles the option and hands `create_node` the texts and a
 * lambda that constructs the node.
 */
#include "raster/codec/RstEncodeMH.h"

namespace {

const RstCCITTEncodeTexts kTexts = {"RstEncodeMH::create()", "RstEncodeRLEToCCITTBW::init()",
                                    "RstEncodeMHLine::encode_line()", "RstEncodeMH::read() - "};

}  // namespace

RstEncodeMH::RstEncodeMH(RstRead* input, const RstHeader& h, const RstMHOption& option)
    : RstCCITTEncodeNode(input, h, option, RstEncodeType::kMH, true, kTexts) {}

RstEncodeMH::~RstEncodeMH() = default;

RstRead* RstEncodeMH::create(RstRead* input, const RstMHOption* option) {
  // A null option becomes the defaults here, so the constructor gets a real object.
  const RstMHOption chosen = option ? *option : RstMHOption();
  return create_node(input, kTexts, [&](RstRead* source, const RstHeader& h) {
    return new (std::nothrow) RstEncodeMH(source, h, chosen);
  });
}
