#include "cli/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velinor::cli {

namespace {

void AppendEscape(std::string& out, unsigned code) {
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\u%04x", code);
    out += esc;
}

// Length of the valid UTF-8 sequence at `i` (overlong forms, surrogates and values above
// U+10FFFF are not valid), 0 when there is none.
size_t Utf8Length(const std::string& text, size_t i) {
    const auto b = uint8_t(text[i]);
    size_t length = 0;
    uint32_t code = 0, min = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2, code = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, code = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, code = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto c = uint8_t(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = code << 6 | (c & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendDigits(std::string& out, int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", digits, value);
    out += text;
}

}  // namespace

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const auto b = uint8_t(text[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
            ++i;
        } else if (b < 0x20) {
            AppendEscape(out, b);
            ++i;
        } else if (b < 0x80) {
            out += char(b);
            ++i;
        } else if (const size_t length = Utf8Length(text, i); length > 0) {
            out.append(text, i, length);
            i += length;
        } else {
            AppendEscape(out, 0xDC00u + b);
            ++i;
        }
    }
    out += '"';
}

void AppendDatecodeText(std::string& out, Datecode value, char between) {
    const DatecodeParts p = DecodeDatecode(value);
    AppendDigits(out, p.Year, 4);
    out += '-';
    AppendDigits(out, p.Month, 2);
    out += '-';
    AppendDigits(out, p.Day, 2);
    out += between;
    AppendDigits(out, p.Hour, 2);
    out += ':';
    AppendDigits(out, p.Minute, 2);
    out += ':';
    AppendDigits(out, p.Second, 2);
}

void AppendIsoDatecode(std::string& out, Datecode value) {
    out += '"';
    AppendDatecodeText(out, value, 'T');
    out += '"';
}

void AppendTimecodeOfText(std::string& out, const std::string& text) {
    // Four fields of two digits (the hours may carry a sign), three separators.
    std::string fields[4];
    size_t field = 0;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || (c == '-' && fields[field].empty())) {
            fields[field] += c;
        } else if (++field == 4) {
            break;
        }
    }
    if (field != 3 || fields[0].empty() || fields[0] == "-" || fields[1].empty() || fields[2].empty() ||
        fields[3].empty()) {
        out += "null";
        return;
    }
    out += '"' + fields[0] + ':' + fields[1] + ':' + fields[2] + ':' + fields[3] + '"';
}

std::string& JsonObject::Raw(const char* key) {
    out_ += out_.size() > 1 ? "," : "";
    AppendJsonString(out_, key);
    out_ += ':';
    return out_;
}

void JsonObject::Str(const char* key, const std::string& v) {
    AppendJsonString(Raw(key), v);
}

void JsonObject::Int(const char* key, int64_t v) {
    Raw(key) += std::to_string(v);
}

void JsonObject::Bool(const char* key, bool v) {
    Raw(key) += v ? "true" : "false";
}

void JsonObject::Num(const char* key, double v) {
    std::string& out = Raw(key);
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    // The shortest text that reads back as the same double: 0.12, not 0.11999999999999999.
    char text[40];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

void JsonObject::Null(const char* key) {
    Raw(key) += "null";
}

std::string JsonArray(const std::vector<std::string>& objects) {
    std::string out = "[";
    for (size_t i = 0; i < objects.size(); ++i) out += (i ? ",\n" : "") + objects[i];
    return out + "]\n";
}

}  // namespace velinor::cli
