#pragma once
// UTF-16 and Latin-1 conversions for the file formats that store them. Reentrant; any thread.
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace velinor {

// Invalid UTF-8 sequences become U+FFFD, one for each byte.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Decodes UTF-16 bytes in the given byte order; a trailing odd byte is dropped.
std::u16string DecodeUtf16Bytes(std::string_view bytes, bool bigEndian);
// Bytes of a single-byte Western code page (ISO 8859-1) as UTF-8.
std::string Latin1ToUtf8(std::string_view text);

}  // namespace velinor
