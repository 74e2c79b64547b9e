// The one call that registers the formats of the raster library with the
// choosers below them that must reach them: the TIFF writer's page writers
// (RstWriteTIFF::register_mrc_writer) and the reader factory's format table.
// Formats register in the order of those tables. Every program, shared
// library, test and benchmark that uses the choosers calls it once at start;
// later calls do nothing. A format that is not registered is refused by its
// chooser as not supported.
#pragma once

void rst_register_formats();
