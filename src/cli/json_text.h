#pragma once
// JSON texts of velinor-cli's --json outputs. One value has one key and one format in every verb:
// "Datecode" is ISO 8601 local time ("2004-07-15T13:45:50") or null, "Timecode" is
// "hh:mm:ss:ff" or null, sizes are bytes and durations and positions are seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/datecode.h"

namespace velinor::cli {

// Appends `text` as a JSON string, quotes included. A byte that is not part of valid UTF-8 is
// written as the lone surrogate \udc80-\udcff, as Python's "surrogateescape" reads and writes
// file names, so a script gets the exact bytes of any file name back (os.fsencode).
void AppendJsonString(std::string& out, const std::string& text);

// "YYYY-MM-DDThh:mm:ss", quotes included.
void AppendIsoDatecode(std::string& out, Datecode value);
// YYYY-MM-DD, `between`, hh:mm:ss, without quotes.
void AppendDatecodeText(std::string& out, Datecode value, char between);

// A timecode shown as four two-digit fields with any separator ("00.01.02.03") as the JSON
// "00:01:02:03"; null for a text without a timecode ("N/A", "-", empty).
void AppendTimecodeOfText(std::string& out, const std::string& text);

// One JSON object built key by key.
class JsonObject {
public:
    void Str(const char* key, const std::string& v);
    void Int(const char* key, int64_t v);
    void Bool(const char* key, bool v);
    void Num(const char* key, double v);  // null when not finite
    void Null(const char* key);
    // The key, then whatever the caller appends to Raw() as its value.
    std::string& Raw(const char* key);
    std::string Done() const { return out_ + "}"; }

private:
    std::string out_ = "{";
};

// The objects as one JSON array, one object a line: "[{...},\n{...}]\n"; "[]\n" when empty.
std::string JsonArray(const std::vector<std::string>& objects);

}  // namespace velinor::cli
