// Hands a status code and the text naming the failing operation to the
// process-wide status centre. Codes of 0 or below are errors: with the
// default observer they throw RstStatus.
#pragma once

void rst_tiff_report(int code, const char* text);
