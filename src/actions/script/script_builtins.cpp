// The standard routines of every script: their names, and what they do when called.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "actions/script/script_interpreter.h"
#include "platform/utf8.h"

namespace velinor::script {

namespace {

std::string trimText(const std::string& s, bool left, bool right) {
    size_t b = 0, e = s.size();
    if (left)
        while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    if (right)
        while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

bool parseInteger(const std::string& text, int64_t& out) {
    const std::string t = trimText(text, true, true);
    if (t.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') neg = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    }
    if (i >= t.size()) return false;
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (v > (static_cast<uint64_t>(INT64_MAX) + 1) / static_cast<uint64_t>(base)) return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (v > static_cast<uint64_t>(INT64_MAX) + (neg ? 1 : 0)) return false;
    out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

// Reads "1.5" and "1,5" alike, whatever the process locale is (a desktop front sets the user's).
bool parseDouble(const std::string& text, double& out) {
    std::string t = trimText(text, true, true);
    for (auto& c : t)
        if (c == ',') c = '.';
    const char* b = t.data();
    if (!t.empty() && t[0] == '+') ++b;
    const char* e = t.data() + t.size();
    auto r = std::from_chars(b, e, out);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

std::string upperLower(std::string s, bool upper) {
    for (auto& c : s) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

Value Interpreter::builtin(const Expr& e) {
    for (auto group : {&Interpreter::ordinalBuiltin, &Interpreter::conversionBuiltin,
                       &Interpreter::textBuiltin, &Interpreter::mathBuiltin, &Interpreter::storageBuiltin})
        if (std::optional<Value> v = (this->*group)(e)) return std::move(*v);
    fail(e, "Routine invalide");
}

// Lengths, bounds and ordinals of strings, arrays and ordinal values.
std::optional<Value> Interpreter::ordinalBuiltin(const Expr& e) {
    auto arg = [&](size_t i) { return eval(*e.args[i]); };
    switch (e.builtin) {
        case Builtin::Length: {
            const Value v = arg(0);
            if (e.args[0]->type->kind == Kind::String)
                return Value::integer(static_cast<int64_t>(toChars(v.asString()).size()));
            return Value::integer(static_cast<int64_t>(v.asAggregate()->items.size()));
        }
        case Builtin::High:
        case Builtin::Low: {
            const Type& t = *e.args[0]->type;
            if (t.kind == Kind::Array && t.isStatic)
                return Value::integer(e.builtin == Builtin::Low ? t.low : t.high);
            if (e.builtin == Builtin::Low) return Value::integer(t.kind == Kind::String ? 1 : 0);
            const Value v = arg(0);
            if (t.kind == Kind::String)
                return Value::integer(static_cast<int64_t>(toChars(v.asString()).size()));
            return Value::integer(static_cast<int64_t>(v.asAggregate()->items.size()) - 1);
        }
        case Builtin::Ord: {
            const Value v = arg(0);
            if (e.args[0]->type->kind == Kind::String) {
                const std::u32string c = toChars(v.asString());
                if (c.size() != 1) fail(e, "Caractère attendu");
                return Value::integer(static_cast<int64_t>(c[0]));
            }
            return Value::integer(v.asInteger());
        }
        case Builtin::Succ:
        case Builtin::Pred: {
            const int64_t v = wrapAdd(arg(0).asInteger(), e.builtin == Builtin::Succ ? 1 : -1);
            if (e.type->kind == Kind::Boolean) return Value::boolean(v != 0);
            return Value::integer(v);
        }
        case Builtin::Chr: {
            const int64_t v = arg(0).asInteger();
            if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) fail(e, "Code de caractère invalide");
            return Value::string(fromChars(std::u32string(1, static_cast<char32_t>(v))));
        }
        case Builtin::Odd:
            return Value::boolean((arg(0).asInteger() & 1) != 0);
        case Builtin::Assigned:
            return Value::boolean(arg(0).asObject() != nullptr);
        default:
            break;
    }
    return std::nullopt;
}

// Numbers to and from their texts.
std::optional<Value> Interpreter::conversionBuiltin(const Expr& e) {
    auto arg = [&](size_t i) { return eval(*e.args[i]); };
    switch (e.builtin) {
        case Builtin::IntToStr:
            return Value::string(std::to_string(arg(0).asInteger()));
        case Builtin::StrToInt: {
            int64_t v = 0;
            const std::string s = arg(0).asString();
            if (!parseInteger(s, v)) fail(e, "'" + s + "' n'est pas un entier valide");
            return Value::integer(v);
        }
        case Builtin::StrToIntDef: {
            int64_t v = 0;
            const std::string s = arg(0).asString();
            return Value::integer(parseInteger(s, v) ? v : arg(1).asInteger());
        }
        case Builtin::FloatToStr:
            return Value::string(formatDouble(arg(0).asDouble()));
        case Builtin::StrToFloat: {
            double v = 0;
            const std::string s = arg(0).asString();
            if (!parseDouble(s, v)) fail(e, "'" + s + "' n'est pas un nombre valide");
            return Value::real(v);
        }
        case Builtin::BoolToStr:
            return Value::string(arg(0).asBoolean() ? "True" : "False");
        case Builtin::IntToHex: {
            char buf[32];
            int digits = static_cast<int>(std::clamp<int64_t>(arg(1).asInteger(), 0, 16));
            std::snprintf(buf, sizeof buf, "%0*llX", digits,
                          static_cast<unsigned long long>(arg(0).asInteger()));
            return Value::string(buf);
        }
        default:
            break;
    }
    return std::nullopt;
}

// Routines that make a new string, counting characters, not bytes.
std::optional<Value> Interpreter::textBuiltin(const Expr& e) {
    auto arg = [&](size_t i) { return eval(*e.args[i]); };
    switch (e.builtin) {
        case Builtin::Copy: {
            const std::u32string s = toChars(arg(0).asString());
            int64_t from = arg(1).asInteger();
            int64_t n = e.args.size() == 3 ? arg(2).asInteger() : INT64_MAX;
            if (from < 1) from = 1;
            if (n <= 0 || static_cast<uint64_t>(from) > s.size()) return Value::string({});
            const size_t start = static_cast<size_t>(from - 1);
            return Value::string(fromChars(s.substr(
                start, static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size() - start))))));
        }
        case Builtin::Pos: {
            const std::u32string sub = toChars(arg(0).asString());
            const std::u32string s = toChars(arg(1).asString());
            if (sub.empty()) return Value::integer(0);
            const size_t at = s.find(sub);
            return Value::integer(at == std::u32string::npos ? 0 : static_cast<int64_t>(at) + 1);
        }
        case Builtin::UpperCase:
            return Value::string(upperLower(arg(0).asString(), true));
        case Builtin::LowerCase:
            return Value::string(upperLower(arg(0).asString(), false));
        case Builtin::Trim:
            return Value::string(trimText(arg(0).asString(), true, true));
        case Builtin::TrimLeft:
            return Value::string(trimText(arg(0).asString(), true, false));
        case Builtin::TrimRight:
            return Value::string(trimText(arg(0).asString(), false, true));
        case Builtin::QuotedStr: {
            std::string out = "'";
            for (char c : arg(0).asString()) {
                out += c;
                if (c == '\'') out += c;
            }
            return Value::string(out + "'");
        }
        case Builtin::StringOfChar: {
            const std::string c = fromChars(toChars(arg(0).asString()).substr(0, 1));
            const int64_t n = arg(1).asInteger();
            if (n <= 0) return Value::string({});
            if (static_cast<uint64_t>(n) * c.size() > kMaxItems) fail(e, "Chaîne trop longue");
            std::string out;
            for (int64_t i = 0; i < n; ++i) out += c;
            return Value::string(out);
        }
        default:
            break;
    }
    return std::nullopt;
}

// Arithmetic routines.
std::optional<Value> Interpreter::mathBuiltin(const Expr& e) {
    auto arg = [&](size_t i) { return eval(*e.args[i]); };
    switch (e.builtin) {
        case Builtin::Abs:
            if (e.type->kind == Kind::Double) return Value::real(std::fabs(arg(0).asDouble()));
            {
                const int64_t v = arg(0).asInteger();
                return Value::integer(v < 0 ? wrapSub(0, v) : v);
            }
        case Builtin::Sqr:
            if (e.type->kind == Kind::Double) {
                const double v = arg(0).asDouble();
                return Value::real(v * v);
            }
            {
                const int64_t v = arg(0).asInteger();
                return Value::integer(wrapMul(v, v));
            }
        case Builtin::Sqrt: {
            const double v = arg(0).asDouble();
            if (v < 0) fail(e, "Opération en virgule flottante invalide");
            return Value::real(std::sqrt(v));
        }
        case Builtin::Frac: {
            const double v = arg(0).asDouble();
            return Value::real(v - std::trunc(v));
        }
        case Builtin::Int:
            return Value::real(std::trunc(arg(0).asDouble()));
        case Builtin::Round:
        case Builtin::Trunc: {
            const double v = arg(0).asDouble();
            // Round half to even, as the dialect's Round does.
            const double r = e.builtin == Builtin::Round ? std::nearbyint(v) : std::trunc(v);
            if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18) fail(e, "Dépassement de capacité");
            return Value::integer(static_cast<int64_t>(r));
        }
        default:
            break;
    }
    return std::nullopt;
}

// Routines that change the variable given as their first argument (the second, for Insert).
std::optional<Value> Interpreter::storageBuiltin(const Expr& e) {
    auto arg = [&](size_t i) { return eval(*e.args[i]); };
    switch (e.builtin) {
        case Builtin::Inc:
        case Builtin::Dec: {
            const int64_t by = e.args.size() == 2 ? arg(1).asInteger() : 1;
            Value* v = ref(*e.args[0]);
            const int64_t n =
                e.builtin == Builtin::Inc ? wrapAdd(v->asInteger(), by) : wrapSub(v->asInteger(), by);
            *v = e.args[0]->type->kind == Kind::Boolean ? Value::boolean(n != 0) : Value::integer(n);
            return std::optional<Value>(std::in_place);  // a procedure: no value
        }
        case Builtin::SetLength: {
            const int64_t n = arg(1).asInteger();
            if (n < 0 || static_cast<uint64_t>(n) > kMaxItems)
                fail(e, "Longueur invalide (" + std::to_string(n) + ")");
            Value* v = ref(*e.args[0]);
            if (e.args[0]->type->kind == Kind::String) {
                std::u32string chars = toChars(v->asString());
                chars.resize(static_cast<size_t>(n), U' ');
                *v = Value::string(fromChars(chars));
            } else {
                auto& items = v->asAggregate()->items;
                const Type& elem = *e.args[0]->type->element;
                while (items.size() > static_cast<size_t>(n)) items.pop_back();
                while (items.size() < static_cast<size_t>(n)) items.push_back(defaultValue(elem));
            }
            return std::optional<Value>(std::in_place);  // a procedure: no value
        }
        case Builtin::Delete: {
            const int64_t from = arg(1).asInteger(), n = arg(2).asInteger();
            Value* v = ref(*e.args[0]);
            std::u32string chars = toChars(v->asString());
            if (from >= 1 && n > 0 && static_cast<uint64_t>(from) <= chars.size())
                chars.erase(static_cast<size_t>(from - 1),
                            static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(chars.size()))));
            *v = Value::string(fromChars(chars));
            return std::optional<Value>(std::in_place);  // a procedure: no value
        }
        case Builtin::Insert: {
            const std::u32string src = toChars(arg(0).asString());
            int64_t at = arg(2).asInteger();
            Value* v = ref(*e.args[1]);
            std::u32string chars = toChars(v->asString());
            if (at < 1) at = 1;
            if (static_cast<uint64_t>(at) > chars.size() + 1) at = static_cast<int64_t>(chars.size()) + 1;
            if (chars.size() + src.size() > kMaxItems) fail(e, "Chaîne trop longue");
            chars.insert(static_cast<size_t>(at - 1), src);
            *v = Value::string(fromChars(chars));
            return std::optional<Value>(std::in_place);  // a procedure: no value
        }
        default:
            break;
    }
    return std::nullopt;
}

Builtin builtinByName(const std::string& lowerName) {
    static const std::unordered_map<std::string, Builtin> table = {{"length", Builtin::Length},
                                                                   {"high", Builtin::High},
                                                                   {"low", Builtin::Low},
                                                                   {"ord", Builtin::Ord},
                                                                   {"chr", Builtin::Chr},
                                                                   {"succ", Builtin::Succ},
                                                                   {"pred", Builtin::Pred},
                                                                   {"inttostr", Builtin::IntToStr},
                                                                   {"strtoint", Builtin::StrToInt},
                                                                   {"strtointdef", Builtin::StrToIntDef},
                                                                   {"floattostr", Builtin::FloatToStr},
                                                                   {"strtofloat", Builtin::StrToFloat},
                                                                   {"booltostr", Builtin::BoolToStr},
                                                                   {"copy", Builtin::Copy},
                                                                   {"pos", Builtin::Pos},
                                                                   {"uppercase", Builtin::UpperCase},
                                                                   {"lowercase", Builtin::LowerCase},
                                                                   {"trim", Builtin::Trim},
                                                                   {"trimleft", Builtin::TrimLeft},
                                                                   {"trimright", Builtin::TrimRight},
                                                                   {"quotedstr", Builtin::QuotedStr},
                                                                   {"abs", Builtin::Abs},
                                                                   {"sqr", Builtin::Sqr},
                                                                   {"sqrt", Builtin::Sqrt},
                                                                   {"frac", Builtin::Frac},
                                                                   {"int", Builtin::Int},
                                                                   {"round", Builtin::Round},
                                                                   {"trunc", Builtin::Trunc},
                                                                   {"odd", Builtin::Odd},
                                                                   {"inttohex", Builtin::IntToHex},
                                                                   {"stringofchar", Builtin::StringOfChar},
                                                                   {"assigned", Builtin::Assigned},
                                                                   {"inc", Builtin::Inc},
                                                                   {"dec", Builtin::Dec},
                                                                   {"setlength", Builtin::SetLength},
                                                                   {"delete", Builtin::Delete},
                                                                   {"insert", Builtin::Insert},
                                                                   {"exit", Builtin::Exit},
                                                                   {"break", Builtin::Break},
                                                                   {"continue", Builtin::Continue}};
    auto it = table.find(lowerName);
    return it == table.end() ? Builtin::None : it->second;
}

std::u32string toChars(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        // A stray byte stands for itself.
        out += NextUtf8(s, i).value_or(static_cast<char32_t>(static_cast<unsigned char>(s[start])));
    }
    return out;
}

std::string fromChars(const std::u32string& chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t cp : chars) AppendUtf8(out, cp);
    return out;
}

}  // namespace velinor::script
