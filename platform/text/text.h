// Text family of the platform layer: UTF-16 strings (lstr*, strsafe copies,
// _wtoi, UTF-8 bridges), code pages (MultiByteToWideChar,
// WideCharToMultiByte, GetCPInfo, IsDBCSLeadByte(Ex), TranslateCharsetInfo,
// the ANSI/OEM page settings) and the wsprintf family. Library: platform_text.
#pragma once

#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"
