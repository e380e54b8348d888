#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velinor::cli {

namespace {

// Columns a UTF-8 text takes: one per character.
size_t Columns(const std::string& text) {
    return size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// The last `columns` characters of `text`, after "…" when some were dropped.
std::string Tail(const std::string& text, size_t columns) {
    if (Columns(text) <= columns) return text;
    if (columns == 0) return {};
    size_t keep = columns - 1, start = text.size();
    while (start > 0 && keep > 0) {
        --start;
        if ((uint8_t(text[start]) & 0xC0) != 0x80) --keep;
    }
    while (start > 0 && (uint8_t(text[start]) & 0xC0) == 0x80) --start;
    return "…" + text.substr(start);
}

}  // namespace

std::string ProgressLine(int64_t pos, int64_t max, const std::string& name, double elapsedSeconds,
                         int width) {
    const int64_t done = std::clamp<int64_t>(pos, 0, std::max<int64_t>(max, 0));
    // Tenths of a percent, rounded down, so 100,0 % means the end was reached.
    const int64_t permille = max > 0 ? done * 1000 / max : 0;
    constexpr int kBar = 30;
    const int filled = int(permille * kBar / 1000);
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3d,%d %%", int(permille / 10), int(permille % 10));
    std::string line =
        "[" + std::string(size_t(filled), '#') + std::string(size_t(kBar - filled), ' ') + "] " + percent;

    std::string left;
    if (done > 0 && done < max && elapsedSeconds >= 1 && std::isfinite(elapsedSeconds)) {
        const auto seconds = int64_t(std::ceil(elapsedSeconds * double(max - done) / double(done)));
        char text[32];
        if (seconds >= 3600)
            std::snprintf(text, sizeof text, "  reste %d:%02d:%02d", int(seconds / 3600),
                          int(seconds / 60 % 60), int(seconds % 60));
        else
            std::snprintf(text, sizeof text, "  reste %d:%02d", int(seconds / 60), int(seconds % 60));
        left = text;
    }
    const size_t used = Columns(line) + Columns(left) + 2;
    if (!name.empty() && width > 0 && used + 4 <= size_t(width))
        line += "  " + Tail(name, size_t(width) - used);
    return line + left;
}

}  // namespace velinor::cli
