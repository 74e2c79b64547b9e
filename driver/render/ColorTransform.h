// Colour transforms from 24-bit device RGB to sRGB: built-in descriptions
// (white point 5000, 6500 or 9300 K and a gamma) or RGB ICC profiles of the
// version 2 layout (monitor profiles with matrix and tone curves, scanner
// profiles with matrix and curves or with an "A2B0" lookup table). The
// profile connection space is rescaled to the profile's white and adapted to
// D65 by a von Kries scaling in a fixed cone space; the output is linear sRGB
// encoded with the sRGB transfer function. All floating point is spent when a
// transform is built; applying it is integer only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

inline constexpr int kColorTransformGridPoints = 17;
inline constexpr std::size_t kColorTransformGridEntries =
    kColorTransformGridPoints * kColorTransformGridPoints * kColorTransformGridPoints;
// Profiles larger than this are refused unread.
inline constexpr std::uint64_t kColorTransformMaxProfileBytes = 16u << 20;

// Failure codes of the profile reader.
enum ColorTransformStatus : int {
  kColorTransformBadArgument = -1,
  kColorTransformUnreadable = -2,   // cannot be opened or read, or too large
  kColorTransformRefused = -3,      // not an RGB input or display profile
  kColorTransformBadTagTable = -4,  // tag count 0 or a table beyond the file
  kColorTransformBadTag = -5,       // a tag beyond the file or of a type not read
  kColorTransformNoMemory = -6,
  kColorTransformIncomplete = -7,  // neither a lookup table nor the seven matrix tags
};

struct ColorTransform {
  // Device value 0..255 to linear value 0..65535 (for lookup-table
  // profiles: the grid coordinate), red, green, blue.
  WORD curves[3][256];
  // Rows output red, green, blue; columns input red, green, blue; signed
  // fixed point with 16 fraction bits.
  LONG matrix[9];
  // kColorTransformGridEntries entries of linear sRGB red, green, blue
  // (0..65535), index (r * 17 + g) * 17 + b; null unless the mode is 1.
  WORD* grid;
  INT mode;  // -1 unusable, 0 matrix and curves, 1 curves and grid
  // Outputs (16-bit scale) at the 8 corners of [0xEFFF, 0xFFFF]^3, corner
  // index r * 4 + g * 2 + b with 1 for 0xFFFF.
  WORD nearWhite[8][3];
  INT nearWhiteFlag;
};

// Returns a record (zero-filled or not) to the unusable state: frees its
// grid, mode -1, flag 0. 0, or -1 for null.
int ColorTransformReset(ColorTransform* transform);
// The built-in transform for white point 5000, 6500 or 9300 and gamma type
// 10, 14, 18, 22 or 26 (gamma 1.0 to 2.6). 0, or -1 for a null record or
// another white point or gamma type (the record is then unusable).
int ColorTransformSetStandard(ColorTransform* transform, int whitePoint, int gammaType);
// Reads an ICC profile file. 0, or a ColorTransformStatus (the record is
// then unusable).
int ColorTransformLoadIcc(ColorTransform* transform, const char* path);
// The same from the bytes of a profile held in memory.
int ColorTransformLoadIccBytes(ColorTransform* transform, const BYTE* data, std::size_t size);
// Converts pixelCount pixels of three bytes (blue, green, red); source and
// destination may be the same. Nothing happens for a null source or
// destination; a null or unusable transform copies the pixels.
void ColorTransformApply(const ColorTransform* transform, const BYTE* source, BYTE* destination,
                         std::size_t pixelCount);

// The matrix mapping XYZ relative to `white` (white at Y = 1) to linear
// sRGB, row-major.
void ColorTransformAdaptToSrgb(double out[9], const double white[3]);
void ColorTransformLabToXyz(const double lab[3], const double white[3], double xyz[3]);
// 1, or 0 when the determinant is exactly 0 (out untouched).
int ColorTransformInvert3x3(const double in[9], double out[9]);
// out = left x right; out may be either operand.
void ColorTransformMul3x3(double out[9], const double left[9], const double right[9]);
// A "curv" tag of `size` bytes into 256 entries. 0, or -1 when the tag is
// not a plain curve or its entries lie beyond it.
int ColorTransformReadCurve(const BYTE* tag, std::size_t size, WORD out[256]);
// n entries (n >= 2; 8-bit scaled by 256, or 16-bit big-endian) to m
// entries (m >= 2), linearly.
void ColorTransformResample8(const BYTE* source, std::size_t n, WORD* out, std::size_t m);
void ColorTransformResample16(const BYTE* source, std::size_t n, WORD* out, std::size_t m);
// Tetrahedral interpolation of a table of points^3 entries of three outputs
// (8-bit scaled by 256, or 16-bit big-endian) at p in [0, 1]^3.
void ColorTransformClutInterp8(const BYTE* table, int points, const double p[3], WORD out[3]);
void ColorTransformClutInterp16(const BYTE* table, int points, const double p[3], WORD out[3]);
