// Component planes of the JPEG decoder: one MCU row of samples per
// component, the MCU geometry, the in-place upsamplers (sample replication,
// and vertical averaging for reduced-size decoding) and the line outputs.
#pragma once

#include <cstdint>

struct JPEGCodecContext;
struct JPEGPlaneDescriptor;

// Computes the MCU geometry from the frame (one component: one block per
// MCU), allocates the planes and the block buffer (the whole image's blocks
// for a progressive frame, refused with -1 above kJPEGMaxCoefficientBytes),
// chooses the line output and, at a scale, the reduced width and height.
// -1 when memory runs out.
int32_t jpeg_setup_planes(JPEGCodecContext* c);
// Chooses each component's upsampler for the scale.
void jpeg_choose_upsamplers(JPEGCodecContext* c);
// For YCbCr lines of 4:2:0 data (at full size): leaves the chrominance as
// decoded and has the line output replicate it while it interleaves, which
// gives the same lines with less copying.
void jpeg_join_420_upsampling(JPEGCodecContext* c);
// Sets every plane's cursor to its buffer start.
void jpeg_reset_cursors(JPEGCodecContext* c);
// The descriptor a row decoder fills for component k: the compact layout the
// upsampler expands.
JPEGPlaneDescriptor jpeg_plane_descriptor(const JPEGCodecContext* c, int k);
// Runs the upsampler of every component (or of component 0 only).
void jpeg_upsample_row(JPEGCodecContext* c, bool component0_only);

// Upsamplers (JPEGResampler).
void jpeg_upsample_h(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                     uint32_t width, uint32_t height);
void jpeg_upsample_v(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                     uint32_t width, uint32_t height);
void jpeg_upsample_hv(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                      uint32_t width, uint32_t height);
void jpeg_average_v(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h, int v,
                    uint32_t width, uint32_t height);
void jpeg_average_v_upsample_h(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h,
                               int v, uint32_t width, uint32_t height);
