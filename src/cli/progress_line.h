#pragma once
// The progress line velinor-cli draws on a terminal while a command works on a file.
#include <cstdint>
#include <string>

namespace velinor::cli {

// "[#####...]  42,5 %  clip.avi  reste 1:05", as French writes numbers. The name is shortened
// from its start, keeping its end, to fit `width` columns, or left out when too little of it fits. No time
// left before a second has gone by or while nothing has moved; 100,0 % only at `max`.
std::string ProgressLine(int64_t pos, int64_t max, const std::string& name, double elapsedSeconds, int width);

}  // namespace velinor::cli
