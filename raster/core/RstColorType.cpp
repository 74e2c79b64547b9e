/*
 * Makes the one object behind each colour type and hands out its address, which is what callers
 * compare. The objects live in the base-class accessors; the per-class instance() methods call
 * those accessors and only narrow the pointer type, so they create nothing themselves.
 */
#include "raster/core/RstColorType.h"

// Each object is a function-local static: made once on first use (safe when
// several threads ask at once), destroyed at process exit. The class accessor
// and the per-class instance() share one object.

const RstColorType* RstColorType::unknown() {
  // The base class itself serves as the unknown type, so its default answers are what callers get.
  static const RstColorType object;
  return &object;
}

const RstColorType* RstColorType::gray() {
  static const RstGrayColorType object;
  return &object;
}

const RstColorType* RstColorType::gray_reverse() {
  static const RstGrayReverseColorType object;
  return &object;
}

const RstColorType* RstColorType::rgb() {
  static const RstRGBColorType object;
  return &object;
}

const RstColorType* RstColorType::cmy() {
  static const RstCMYColorType object;
  return &object;
}

const RstColorType* RstColorType::cmyk() {
  static const RstCMYKColorType object;
  return &object;
}

const RstColorType* RstColorType::lab() {
  static const RstLABColorType object;
  return &object;
}

const RstColorType* RstColorType::itu_lab() {
  // Same class as in lab() but a second static, hence a second address. is_lab() is true for both,
  // so only a pointer comparison tells them apart.
  static const RstLABColorType object;
  return &object;
}

const RstColorType* RstColorType::ycbcr() {
  static const RstYCbCrColorType object;
  return &object;
}

const RstColorType* RstColorType::hsl() {
  static const RstHSLColorType object;
  return &object;
}

const RstColorType* RstColorType::lstar() {
  static const RstLstarColorType object;
  return &object;
}

const RstGrayColorType* RstGrayColorType::instance() {
  // The unchecked downcast holds because gray() builds a RstGrayColorType; changing the type of
  // that static would make this cast, and likewise those below, undefined behaviour.
  return static_cast<const RstGrayColorType*>(RstColorType::gray());
}

const RstGrayReverseColorType* RstGrayReverseColorType::instance() {
  return static_cast<const RstGrayReverseColorType*>(RstColorType::gray_reverse());
}

const RstRGBColorType* RstRGBColorType::instance() {
  return static_cast<const RstRGBColorType*>(RstColorType::rgb());
}

const RstCMYColorType* RstCMYColorType::instance() {
  return static_cast<const RstCMYColorType*>(RstColorType::cmy());
}

const RstCMYKColorType* RstCMYKColorType::instance() {
  return static_cast<const RstCMYKColorType*>(RstColorType::cmyk());
}

const RstYCbCrColorType* RstYCbCrColorType::instance() {
  return static_cast<const RstYCbCrColorType*>(RstColorType::ycbcr());
}

const RstLstarColorType* RstLstarColorType::instance() {
  return static_cast<const RstLstarColorType*>(RstColorType::lstar());
}
