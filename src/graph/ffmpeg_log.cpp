#include "graph/ffmpeg_log.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/error_text.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace velinor::graph {

namespace {

struct LevelName {
    const char* name;
    int level;
};
constexpr LevelName kLevels[] = {
    {"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC},     {"fatal", AV_LOG_FATAL},
    {"error", AV_LOG_ERROR},     {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
    {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG},     {"trace", AV_LOG_TRACE},
};

int LevelOf(const char* text) {
    for (const LevelName& l : kLevels)
        if (std::strcmp(text, l.name) == 0) return l.level;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    return end != text && *end == '\0' ? int(number) : AV_LOG_INFO;
}

}  // namespace

void SetUpFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* asked = std::getenv("VELINOR_FFMPEG_LOG");
        av_log_set_level(asked ? LevelOf(asked) : AV_LOG_FATAL);
    });
}

std::string FfmpegErrorText(int code) {
    switch (code) {
        case AVERROR_EOF:
            return "fin des données";
        case AVERROR_INVALIDDATA:
            return "données invalides";
        case AVERROR_DECODER_NOT_FOUND:
            return "décodeur introuvable";
        case AVERROR_ENCODER_NOT_FOUND:
            return "encodeur introuvable";
        case AVERROR_PATCHWELCOME:
        case AVERROR(ENOSYS):
            return "fonction absente de cette version de FFmpeg";
        case AVERROR_BUG:
        case AVERROR_BUG2:
        case AVERROR_BUFFER_TOO_SMALL:
        case AVERROR_EXTERNAL:
            return "erreur interne de FFmpeg";
        default:
            break;
    }
    // FFmpeg gives the system's errors as their negative numbers.
    if (code < 0 && code > -4096) return ErrorText(-code);
    return "erreur FFmpeg n° " + std::to_string(code);
}

}  // namespace velinor::graph
