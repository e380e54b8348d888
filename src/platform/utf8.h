#pragma once
// UTF-8, the program's text inside: reading it one code point at a time, writing code points,
// and the one lower-case folding that every comparison without regard to case uses (names,
// switches, sort keys, file extensions). Pure functions; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velinor {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point that starts at text[i] and moves i past it. A byte that does not
// start a well-formed sequence (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate, a value past U+10FFFF) gives nothing and moves i past that byte alone;
// the caller says what it stands for (U+FFFD, or itself as a Latin-1 character).
std::optional<char32_t> NextUtf8(std::string_view text, size_t& i);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t c);
// The code points of a text; each byte of an invalid sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
// The text with each byte of an invalid sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// The lower case of a capital of ASCII, Latin-1 (É → é, Æ → æ, not ×), Latin Extended-A
// (Œ → œ, Ÿ → ÿ), Greek and Cyrillic; every other code point is its own lower case.
char32_t LowerCaseChar(char32_t c);
// The text with its capitals in lower case; bytes that are not UTF-8 stay as they are.
std::string LowerCase(std::string_view text);
// Whether two texts are the same but for the case of their letters.
bool SameTextNoCase(std::string_view a, std::string_view b);

}  // namespace velinor
