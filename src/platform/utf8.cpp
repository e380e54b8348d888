#include "platform/utf8.h"

#include <cstdint>

namespace velinor {

std::optional<char32_t> NextUtf8(std::string_view text, size_t& i) {
    const auto lead = uint8_t(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The continuation bytes after the lead, the lead's value bits, and the least value a
    // sequence of that length may carry (anything less is an overlong form).
    size_t extra = 0;
    char32_t c = 0, least = 0;
    if ((lead & 0xE0) == 0xC0)
        extra = 1, c = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, c = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, c = lead & 0x07, least = 0x10000;
    bool good = extra > 0 && i + extra < text.size();
    for (size_t k = 1; good && k <= extra; ++k) {
        const auto next = uint8_t(text[i + k]);
        good = (next & 0xC0) == 0x80;
        c = c << 6 | (next & 0x3F);
    }
    if (!good || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += extra + 1;
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) out += NextUtf8(text, i).value_or(kReplacementCharacter);
    return out;
}

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) AppendUtf8(out, NextUtf8(text, i).value_or(kReplacementCharacter));
    return out;
}

char32_t LowerCaseChar(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // Latin-1 capitals, not the multiplication sign
    // Latin Extended-A pairs, capital even, except İ (whose lower case is two characters)
    if (c >= 0x100 && c <= 0x137) return c == 0x130 ? c : c | 1;
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;  // here capital odd
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek, Ϊ and Ϋ included
    if (c >= 0x400 && c <= 0x40F) return c + 80;                // Cyrillic
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    return c;
}

std::string LowerCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        if (const auto c = NextUtf8(text, i))
            AppendUtf8(out, LowerCaseChar(*c));
        else
            out += text[start];
    }
    return out;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
    // A capital and its lower case take as many bytes, so texts of different lengths differ.
    return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

}  // namespace velinor
