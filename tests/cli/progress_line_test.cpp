// The progress line of velinor-cli on a terminal.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace velinor::cli {
namespace {

TEST(ProgressLine, ExactShareFileAndTimeLeft) {
    struct Case {
        int64_t pos, max;
        const char* name;
        double elapsed;
        int width;
        const char* line;
    };
    const Case cases[] = {
        {0, 400, "clip.avi", 0, 80, "[                              ]   0,0 %  clip.avi"},
        {1, 400, "clip.avi", 0.5, 80, "[                              ]   0,2 %  clip.avi"},
        // A quarter in 10 s: 30 s left.
        {100, 400, "clip.avi", 10, 80, "[#######                       ]  25,0 %  clip.avi  reste 0:30"},
        {399, 400, "été.avi", 399, 80, "[############################# ]  99,7 %  été.avi  reste 0:01"},
        {400, 400, "clip.avi", 400, 80, "[##############################] 100,0 %  clip.avi"},
        {500, 400, "clip.avi", 400, 80, "[##############################] 100,0 %  clip.avi"},
        {1, 3, "long", 7200, 80, "[#########                     ]  33,3 %  long  reste 4:00:00"},
        // A narrow terminal keeps the end of the name, and drops it when nothing fits.
        {200, 400, "un_nom_très_long_de_cassette.avi", 10, 65,
         "[###############               ]  50,0 %  …ssette.avi  reste 0:10"},
        {200, 400, "clip.avi", 10, 50, "[###############               ]  50,0 %  reste 0:10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLine(c.pos, c.max, c.name, c.elapsed, c.width), c.line) << c.pos << "/" << c.max;
}

}  // namespace
}  // namespace velinor::cli
