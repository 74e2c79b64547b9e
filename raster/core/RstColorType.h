// Colour types: one process-wide object per colour space, compared by address.
// Headers point at them and never own them.
#pragma once

// Describes a colour space through yes/no predicates and a channel count, with one immutable
// object for each kind. The base answers no and 0 throughout, and a derived class overrides just
// the answers that are true for it. Constructors are out of reach of other code, so objects come
// from the static accessors here, and a derived instance() gives the same object under its own
// type. Code that asks predicates treats both L*a*b* types alike, while code that compares
// addresses keeps them apart.
class RstColorType {
 public:
  virtual ~RstColorType() = default;

  virtual bool is_gray() const { return false; }
  virtual bool is_gray_reverse() const { return false; }
  virtual bool is_rgb() const { return false; }
  virtual bool is_cmy() const { return false; }
  virtual bool is_cmyk() const { return false; }
  virtual bool is_lab() const { return false; }
  virtual bool is_ycbcr() const { return false; }
  virtual bool is_hsl() const { return false; }
  virtual bool is_lstar() const { return false; }
  // Values per pixel; 0 is the answer of the unknown type, so check it before dividing by it or
  // sizing a buffer from it.
  virtual int channels() const { return 0; }

  // No colour space: every predicate false, 0 channels.
  static const RstColorType* unknown();
  // One channel, 0 = black.
  static const RstColorType* gray();
  // One channel, 0 = white.
  static const RstColorType* gray_reverse();
  static const RstColorType* rgb();
  static const RstColorType* cmy();
  static const RstColorType* cmyk();
  // CIE L*a*b* (TIFF PhotometricInterpretation 9).
  static const RstColorType* lab();
  // ITU L*a*b* (TIFF PhotometricInterpretation 10): a different colour type
  // from lab(), though it answers alike.
  static const RstColorType* itu_lab();
  static const RstColorType* ycbcr();
  static const RstColorType* hsl();
  // L* only: answers true to is_gray and is_lstar.
  static const RstColorType* lstar();

  // A copy would have another address and so compare unequal to the type it was copied from.
  RstColorType(const RstColorType&) = delete;
  RstColorType& operator=(const RstColorType&) = delete;

 protected:
  // Protected rather than private, because the derived classes' constructors must call it.
  RstColorType() = default;
};

class RstGrayColorType : public RstColorType {
 public:
  bool is_gray() const override { return true; }
  int channels() const override { return 1; }
  static const RstGrayColorType* instance();

 private:
  RstGrayColorType() = default;
  // The static accessor in the base class builds the object, and a base class has no access to a
  // derived class's private constructor without this.
  friend class RstColorType;
};

class RstGrayReverseColorType : public RstColorType {
 public:
  // is_gray() stays false here, so code that accepts either polarity of gray has to ask both
  // predicates.
  bool is_gray_reverse() const override { return true; }
  int channels() const override { return 1; }
  static const RstGrayReverseColorType* instance();

 private:
  RstGrayReverseColorType() = default;
  friend class RstColorType;
};

class RstRGBColorType : public RstColorType {
 public:
  bool is_rgb() const override { return true; }
  int channels() const override { return 3; }
  static const RstRGBColorType* instance();

 private:
  RstRGBColorType() = default;
  friend class RstColorType;
};

class RstCMYColorType : public RstColorType {
 public:
  bool is_cmy() const override { return true; }
  int channels() const override { return 3; }
  static const RstCMYColorType* instance();

 private:
  RstCMYColorType() = default;
  friend class RstColorType;
};

class RstCMYKColorType : public RstColorType {
 public:
  // is_cmy() stays false: a test for CMY does not also match four-channel data.
  bool is_cmyk() const override { return true; }
  int channels() const override { return 4; }
  static const RstCMYKColorType* instance();

 private:
  RstCMYKColorType() = default;
  friend class RstColorType;
};

// Both L*a*b* colour types are objects of this class.
class RstLABColorType : public RstColorType {
 public:
  bool is_lab() const override { return true; }
  int channels() const override { return 3; }

 private:
  // Built twice, by lab() and by itu_lab(); a single instance() could not say which of the two is
  // meant.
  RstLABColorType() = default;
  friend class RstColorType;
};

class RstYCbCrColorType : public RstColorType {
 public:
  bool is_ycbcr() const override { return true; }
  int channels() const override { return 3; }
  static const RstYCbCrColorType* instance();

 private:
  RstYCbCrColorType() = default;
  friend class RstColorType;
};

class RstHSLColorType : public RstColorType {
 public:
  bool is_hsl() const override { return true; }
  int channels() const override { return 3; }

 private:
  RstHSLColorType() = default;
  friend class RstColorType;
};

class RstLstarColorType : public RstColorType {
 public:
  // Being gray as well, L* passes plain gray tests; code that treats it differently must ask
  // is_lstar() too.
  bool is_gray() const override { return true; }
  bool is_lstar() const override { return true; }
  int channels() const override { return 1; }
  static const RstLstarColorType* instance();

 private:
  RstLstarColorType() = default;
  friend class RstColorType;
};
