// The parameters of one compression scheme, passed by pointer between the
// places that know them (a file header being read, a caller asking for a
// given output) and the coders that apply them. Coders copy what they need
// when they are created; a holder that keeps an option takes a `clone`.
#pragma once

class RstCodingOption {
 public:
  virtual ~RstCodingOption();
  // The encode type of the scheme (1 MH, 2 MR, 3 MMR, 4 JPEG, ...).
  virtual int type() const = 0;
  // A new copy owned by the caller, or null when it cannot be allocated.
  virtual RstCodingOption* clone() const = 0;

 protected:
  RstCodingOption() = default;
  RstCodingOption(const RstCodingOption&) = default;
  RstCodingOption& operator=(const RstCodingOption&) = default;
};
