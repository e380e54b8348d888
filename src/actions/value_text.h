#pragma once
// Text helpers shared by the preference stores and the typed actions: trimming and the number
// texts. (UTF-8, UTF-16 and case folding are in platform/utf8.h and platform/utf16.h.) Pure
// functions; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velinor::text {

// Removes the characters up to and including the space (control characters and blanks) at both ends.
std::string_view Trim(std::string_view s);

// A decimal 32-bit integer with an optional sign, blanks allowed around it; nullopt otherwise.
std::optional<int32_t> ParseInt32(std::string_view s);
// A number with "." or "," as the decimal separator, an optional exponent, blanks allowed
// around it; nullopt otherwise.
std::optional<double> ParseDouble(std::string_view s);
// The general floating-point text: up to 15 significant digits, fixed notation for a value
// with at most 15 digits before the point and not below 0.00001, otherwise mantissa "E"
// exponent (e.g. 0.1, 1E20, 1.5E-6); "NAN", "INF", "-INF" for the special values.
std::string FormatGeneral(double value);
// The shortest text that reads back to exactly the same double.
std::string FormatExact(double value);

}  // namespace velinor::text
