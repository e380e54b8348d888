#pragma once
// FFmpeg's own voice. Its log lines ("[dvvideo @ 0x…] AC EOB marker is absent") are English and
// say nothing a user can act on: the program reports damaged frames and failures itself, in
// French. So FFmpeg is silent below fatal errors, unless VELINOR_FFMPEG_LOG names a level
// (quiet, panic, fatal, error, warning, info, verbose, debug, trace, or FFmpeg's number) for
// whoever studies a file. Any thread.
#include <string>

namespace velinor::graph {

// Sets FFmpeg's log level once per process; call before using FFmpeg.
void SetUpFfmpegLog();

// An FFmpeg error code (AVERROR) in French.
std::string FfmpegErrorText(int code);

}  // namespace velinor::graph
