/*
 * Builds, describes and tears down a filter that pulls lines from an upstream object and maps
 * their colours through a grid table. Creation runs three nested init layers: the base checks the
 * arguments and the upstream format and allocates the line buffer, the next copies the table, and
 * the last derives the cell shift and mask and picks the line kernel. Each layer stores its status
 * in the filter and stops at a value of zero or less. The filter owns its upstream, and its
 * destroy callback is switched as more is allocated, so a half-built filter can be released the
 * same way as a finished one.
 */
#include "raster/color/MDLUTLinearObject.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstHeader.h"

namespace {

constexpr int32_t kNoKernel = kTamselBadArgument;
constexpr int32_t kBadUpstreamPixels = -13;
// Stays in color_code until the base layer has accepted everything.
constexpr uint16_t kNoColorCode = 0xFFFF;

int32_t set_status(MDLUTLinearObject* filter, int32_t status) {
  filter->status = status;
  return status;
}

// The shift is 0 both for 2 points, a valid grid of one cell, and for a grid that does not fit, so
// 2 is tested separately.
bool grid_has_kernel_form(int64_t grid_points) {
  return grid_points == 2 || rstMDLUTGridShift(grid_points) > 0;
}

// A kernel by input count, output count and width; null when none fits.
TamselLineCallback kernel_for(int64_t in, int64_t out, int64_t bits) {
  // Any width but 16 counts as 8 here; the base layer has already refused the others.
  const bool wide = bits == 16;
  if (in == 3 && out == 3) return wide ? &rstMDLUTLinear3To3Bits16 : &rstMDLUTLinear3To3Bits8;
  if (in == 3 && out == 4) return wide ? &rstMDLUTLinear3To4Bits16 : &rstMDLUTLinear3To4Bits8;
  if (in == 4 && out == 3) return wide ? &rstMDLUTLinear4To3Bits16 : &rstMDLUTLinear4To3Bits8;
  if (in == 4 && out == 4) return wide ? &rstMDLUTLinear4To4Bits16 : &rstMDLUTLinear4To4Bits8;
  return nullptr;
}

}  // namespace

// Returns -1 for a negative argument or a result above 2^62.
int64_t rstIntPow(int64_t a, int64_t b) {
  if (a < 0 || b < 0) return -1;
  if (b == 0) return 1;
  // Settles 0 and 1 without looping b times; from 2 upwards the limit ends the loop early, however
  // large b is.
  if (a <= 1) return a;
  constexpr int64_t kLimit = int64_t{1} << 62;
  int64_t result = 1;
  for (int64_t i = 0; i < b; ++i) {
    // Tested before multiplying, so the product cannot overflow: 2^62 passes, 2^63 gives -1.
    if (result > kLimit / a) return -1;
    result *= a;
  }
  return result;
}

// Size of a packed table, or -1 when it overflows or exceeds the limit. 17 points, 3 inputs and 3
// outputs of 8 bits give 4913 x 3 x 8 / 8 = 14739 bytes.
int64_t rst_mdlut_table_bytes(uint64_t grid_points, uint64_t in_channels, uint64_t out_channels,
                              uint64_t bits_per_sample) {
  if (grid_points > 0xFFFFFFFF || in_channels > 0xFFFF) return -1;
  const int64_t nodes =
      rstIntPow(static_cast<int64_t>(grid_points), static_cast<int64_t>(in_channels));
  if (nodes < 0) return -1;
  uint64_t bits = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(nodes), out_channels, &bits) ||
      __builtin_mul_overflow(bits, bits_per_sample, &bits)) {
    return -1;
  }
  const uint64_t bytes = bits / 8 + (bits % 8 != 0);
  if (bytes > kMDLUTMaxTableBytes) return -1;
  return static_cast<int64_t>(bytes);
}

// Finds k with grid_points = 2^k + 1 by doubling p up to the span: 17 points have span 16 and give
// 4, while 18 points step past 17 and give 0.
int64_t rstMDLUTGridShift(int64_t grid_points) {
  if (grid_points <= 2) return 0;
  const int64_t span = grid_points - 1;
  int64_t p = 2;
  int64_t k = 1;
  while (p <= span) {
    if (p == span) return k;
    p *= 2;
    ++k;
  }
  return 0;
}

// Consumes the object, which may be null, and hands back an error object carrying the status.
TamselObject* rstMDLUTFail(TamselObject* object, int32_t status) {
  if (object) object->destroy(object);
  return rstNewErrorObject(status);
}

int32_t rstMDLUTFreeBase(TamselObject* object) {
  if (!object) return kTamselBadArgument;
  auto* filter = static_cast<MDLUTLinearObject*>(object);
  // Read before the filter is deleted, since upstream is destroyed last and its result is
  // returned.
  auto* upstream = static_cast<TamselObject*>(filter->upstream);
  ::operator delete(filter->line_buffer);
  delete filter;
  return upstream ? upstream->destroy(upstream) : 1;
}

// Frees the table first, because the base function deletes the filter itself.
int32_t rstMDLUTDestroy(TamselObject* object) {
  if (!object) return kTamselBadArgument;
  auto* filter = static_cast<MDLUTLinearObject*>(object);
  ::operator delete(filter->table);
  filter->table = nullptr;
  return rstMDLUTFreeBase(object);
}

int32_t rstMDLUTHeader(TamselObject* object, void* record) {
  auto* filter = static_cast<MDLUTLinearObject*>(object);
  if (!record) return set_status(filter, kTamselBadArgument);
  auto* upstream = static_cast<TamselObject*>(filter->upstream);
  const int32_t status = set_status(filter, upstream->header(upstream, record));
  auto* header = static_cast<TamselImageHeader*>(record);
  // Upstream has filled the record for its own pixels; only the format changes, as in 24 bits per
  // pixel in and 32 out for a table from 3 to 4 channels of 8 bits.
  header->format = rst_tamsel_format(
      static_cast<uint32_t>(filter->bits_per_sample * filter->out_channels), filter->color_code);
  return status;
}

int32_t rstInitMDLUTBase(MDLUTLinearObject* filter, TamselObject* upstream,
                         const MDLUTLinearArg_* arg, uint16_t color_code) {
  *filter = MDLUTLinearObject{};
  filter->upstream = upstream;
  filter->destroy = &rstMDLUTFreeBase;
  filter->color_code = kNoColorCode;
  if (!upstream) return set_status(filter, kTamselBadArgument);
  // Passes on the upstream's own failure instead of a general one.
  if (upstream->status <= 0) return set_status(filter, upstream->status);
  if (!arg || arg->out_channels == 0 || arg->in_channels == 0 || arg->grid_points == 0 ||
      !arg->table) {
    return set_status(filter, kTamselBadArgument);
  }
  // Only 8- and 16-bit kernels exist, and only grids of 2^k + 1 points put the
  // grid nodes a power of two apart; anything else would be read wrongly.
  const int64_t bits = arg->bits_per_sample;
  // A k above the sample width would make cell_shift negative: 513 points have k = 9 and are
  // refused for 8-bit samples. The size check here is also what the table copy relies on later.
  if ((bits != 8 && bits != 16) || !grid_has_kernel_form(arg->grid_points) ||
      rstMDLUTGridShift(arg->grid_points) > bits ||
      rst_mdlut_table_bytes(arg->grid_points, arg->in_channels, arg->out_channels, bits) < 0) {
    return set_status(filter, kTamselBadArgument);
  }
  TamselImageHeader header{};
  const int32_t header_status = upstream->header(upstream, &header);
  if (header_status <= 0) return set_status(filter, header_status);
  const uint32_t bits_per_pixel = rst_tamsel_bits_per_pixel(header.format);
  // The colormap test is needed because a table with one 8-bit input would otherwise match a
  // palette image by size alone.
  if (bits_per_pixel == 1 || (bits_per_pixel == 8 && header.colormap) ||
      bits_per_pixel != static_cast<uint32_t>(arg->in_channels * bits)) {
    return set_status(filter, kBadUpstreamPixels);
  }
  // Widened to 64 bits before multiplying, so a large width cannot wrap and slip under the line
  // limit.
  const uint64_t in_line = uint64_t{bits_per_pixel} * header.width / 8;
  const uint64_t out_line =
      uint64_t{arg->out_channels} * static_cast<uint64_t>(bits) / 8 * header.width;
  if (in_line > RstHeader::kMaxLineBytes || out_line > RstHeader::kMaxLineBytes) {
    return set_status(filter, kTamselBadArgument);
  }
  // Holds one upstream line, which the kernel reads while writing to the caller's buffer. A width
  // of 0 still asks for one byte.
  filter->line_buffer =
      static_cast<uint8_t*>(::operator new(std::max<uint64_t>(in_line, 1), std::nothrow));
  if (!filter->line_buffer) return set_status(filter, kTamselNoMemory);
  filter->grid_points = arg->grid_points;
  filter->out_channels = arg->out_channels;
  filter->in_channels = arg->in_channels;
  filter->color_code = color_code;
  filter->bits_per_sample = bits;
  filter->width = header.width;
  filter->header = &rstMDLUTHeader;
  return set_status(filter, kTamselReady);
}

int32_t rstInitMDLUT(MDLUTLinearObject* filter, TamselObject* upstream, const MDLUTLinearArg_* arg,
                     uint16_t color_code) {
  const int32_t status = rstInitMDLUTBase(filter, upstream, arg, color_code);
  if (status <= 0) return status;
  // Switched before the table is allocated; if that fails, the table pointer is still null and
  // destroy copes with it.
  filter->destroy = &rstMDLUTDestroy;
  // Checked by the base layer: in range and not above kMDLUTMaxTableBytes.
  const auto bytes = static_cast<std::size_t>(rst_mdlut_table_bytes(
      static_cast<uint64_t>(filter->grid_points), static_cast<uint64_t>(filter->in_channels),
      static_cast<uint64_t>(filter->out_channels), static_cast<uint64_t>(filter->bits_per_sample)));
  filter->table = static_cast<uint8_t*>(::operator new(bytes, std::nothrow));
  if (!filter->table) return set_status(filter, kTamselNoMemory);
  // The filter keeps its own copy, so the caller's table need not outlive this call, but it must
  // hold at least this many bytes.
  std::memcpy(filter->table, arg->table, bytes);
  return status;
}

int32_t rstInitMDLUTLinear(MDLUTLinearObject* filter, TamselObject* upstream,
                           const MDLUTLinearArg_* arg, uint16_t color_code) {
  const int32_t status = rstInitMDLUT(filter, upstream, arg, color_code);
  if (status <= 0) return status;
  const int64_t k = rstMDLUTGridShift(filter->grid_points);
  // With 17 points and 8 bits, k is 4, the shift 4 and the mask 15: sample 200 falls in cell 12
  // with fraction 8.
  filter->cell_shift = filter->bits_per_sample - k;
  filter->fraction_mask = static_cast<uint32_t>((uint64_t{1} << filter->cell_shift) - 1);
  const TamselLineCallback kernel =
      kernel_for(filter->in_channels, filter->out_channels, filter->bits_per_sample);
  // Channel counts other than 3 or 4 get past the base layer and are refused here.
  if (!kernel) return set_status(filter, kNoKernel);
  filter->line = kernel;
  return status;
}

// Takes over upstream whatever happens: on failure it is destroyed and an error object comes back
// instead.
TamselObject* rstCreateMDLUTLinear(TamselObject* upstream, const MDLUTLinearArg_* arg,
                                   uint16_t color_code) {
  auto* filter = new (std::nothrow) MDLUTLinearObject{};
  if (!filter) return rstMDLUTFail(upstream, kTamselNoMemory);
  if (rstInitMDLUTLinear(filter, upstream, arg, color_code) > 0) return filter;
  const int32_t status = filter->status;
  // Passes the filter, not upstream, since destroying the filter destroys upstream too; doing both
  // would release it twice.
  return rstMDLUTFail(filter, status);
}
