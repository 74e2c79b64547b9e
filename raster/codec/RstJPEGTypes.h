// Scope of the JPEG type names shared by the JPEG coding option and the JPEG
// private headers; holds nothing.
#pragma once

class RstJPEGTypes {};
