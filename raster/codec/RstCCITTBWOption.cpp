#include "raster/codec/RstCCITTBWOption.h"

#include <new>

int RstMMROption::type() const { return 3; }
RstCodingOption* RstMMROption::clone() const { return new (std::nothrow) RstMMROption(*this); }

int RstMHOption::type() const { return 1; }
RstCodingOption* RstMHOption::clone() const { return new (std::nothrow) RstMHOption(*this); }

int RstMROption::type() const { return 2; }
RstCodingOption* RstMROption::clone() const { return new (std::nothrow) RstMROption(*this); }
