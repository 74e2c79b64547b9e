/*
 * Defines the defaulted virtual destructor of the abstract option base.
 */
#include "raster/codec/RstCodingOption.h"

RstCodingOption::~RstCodingOption() = default;
