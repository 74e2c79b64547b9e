/*
 * Builds a pull-style JBIG sink by joining a push writer to the input link through a bridge. Both
 * public create functions run the same template and differ only in the push writer, the option
 * type and the report text. The link is checked first, then the storage, and only then is anything
 * allocated.
 */
#include "raster/codec/RstWriteJBIG.h"

#include "raster/codec/RstPushWriteJBIG.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstPushPullWriteBridge.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// Raw and run-length lines are pixels; every other encode type is coded data.
bool coded(const RstHeader& h) {
  return h.encode_type != RstEncodeType::kRaw && h.encode_type != RstEncodeType::kRunLength &&
         h.encode_type != RstEncodeType::kRunLengthN;
}

template <class Pusher, class Option>
RstWrite* make_sink(RstRead* link, OutputStorage* storage, const Option* option, bool reverse_bits,
                    const char* text) {
  RstCreateGuard guard(link);
  if (!link) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  // Copying the header dereferences the link, so this has to follow the null test.
  const RstHeader header(*link);
  if (coded(header)) {
    rst_report(RST_STATUS_NOT_POSSIBLE, text);
    return nullptr;
  }
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  RstPushWrite* pusher = Pusher::create(storage, header, option, reverse_bits);
  // The header copy gives the push writer the image description; it never sees the link itself.
  if (!pusher) return nullptr;  // reported
  RstPushPullWriteBridge* bridge = RstPushPullWriteBridge::create(link, pusher, storage);
  if (!bridge) {
    // Without a bridge nothing else will release the push writer, so it is released here.
    pusher->release();
    return nullptr;
  }
  // Committed only once the bridge exists; every earlier return leaves the guard uncommitted and
  // the link with the caller.
  guard.commit();
  return bridge;
}

}  // namespace

RstWrite* RstWriteJBIGT85::create(RstRead* link, OutputStorage* storage,
                                  const RstEncodeJBIGT85Option* option, bool reverse_bits) {
  return make_sink<RstPushWriteT85>(link, storage, option, reverse_bits,
                                    "RstWriteJBIGT85::create()");
}

RstWrite* RstWriteJBIGT43::create(RstRead* link, OutputStorage* storage,
                                  const RstEncodeJBIGT43Option* option, bool reverse_bits) {
  return make_sink<RstPushWriteT43>(link, storage, option, reverse_bits,
                                    "RstWriteJBIGT43::create()");
}
