// The --json outputs of velinor-cli read by a JSON parser (Python's), their plain values against
// ffprobe's reading of the same files, and file names that are not UTF-8 given back byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/avi_fixtures.h"
#include "support/dv_clip_file.h"
#include "support/temp_dir.h"

namespace velinor {
namespace {

std::string Cli(const std::string& arguments, int* status) {
    return test::RunCommand(test::ShellQuote(VELINOR_CLI) + " " + arguments + " 2>/dev/null", status);
}

// Runs a Python program on `json` (given as a file); its standard output.
std::string Python(const test::TempDir& dir, const std::string& json, const std::string& program,
                   int* status) {
    const std::string input = dir.file("output.json");
    test::WriteFileBytes(input, std::vector<uint8_t>(json.begin(), json.end()));
    return test::RunCommand("python3 -c " + test::ShellQuote(program) + " " + test::ShellQuote(input),
                            status);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Clip {
    std::string name;
    DatecodeFields date;
    bool is525;
    bool wide;
};

TEST(JsonOutput, InfoIsOneDocumentWhosePlainValuesAgreeWithFfprobe) {
    if (!test::HaveProgram("python3") || !test::HaveProgram("ffprobe"))
        GTEST_SKIP() << "python3 or ffprobe missing";
    test::TempDir dir;
    // The second name is Latin-1, as an old camera's card or a Windows copy leaves it.
    const Clip clips[] = {
        {"pal.avi", {2004, 7, 15, 13, 45, 50}, false, false},
        {"ntsc\xe9t\xe9.avi", {1998, 12, 31, 23, 59, 58}, true, false},
        {"large.avi", {2026, 1, 2, 3, 4, 5}, false, true},
    };
    for (const Clip& c : clips) test::WriteDvClip(dir.file(c.name), c.date, 6, c.is525, c.wide);

    int status = -1;
    const std::string json =
        Cli("info --sort alpha --json " + test::ShellQuote(dir.path().string()), &status);
    ASSERT_EQ(status, 0);
    // One array; each record's name as bytes (hex), then its plain values.
    const std::string printed = Python(dir, json, R"(
import json, os, sys
for r in json.load(open(sys.argv[1])):
    print(os.fsencode(r["FileName"]).hex(), r["Size"], r["DurationSeconds"], r["StoredHeight"], r["Height"],
          r["Datecode"], r["Timecode"], r["TimecodeText"], sep="\t")
)",
                                       &status);
    ASSERT_EQ(status, 0) << json;
    const std::vector<std::string> lines = Lines(printed);
    ASSERT_EQ(lines.size(), 3u) << printed;

    const char* isoDates[] = {"2026-01-02T03:04:05", "1998-12-31T23:59:58", "2004-07-15T13:45:50"};
    const Clip* sorted[] = {&clips[2], &clips[1], &clips[0]};
    for (size_t i = 0; i < 3; ++i) {
        const std::string path = dir.file(sorted[i]->name);
        SCOPED_TRACE(path);
        std::istringstream fields(lines[i]);
        std::string hex, size, seconds, stored, shown, datecode, timecode, timecodeText;
        std::getline(fields, hex, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, seconds, '\t');
        std::getline(fields, stored, '\t');
        std::getline(fields, shown, '\t');
        std::getline(fields, datecode, '\t');
        std::getline(fields, timecode, '\t');
        std::getline(fields, timecodeText, '\t');
        std::string expectedHex;
        for (unsigned char b : path) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            expectedHex += two;
        }
        EXPECT_EQ(hex, expectedHex) << "the name's bytes come back";

        std::string probed;
        ASSERT_EQ(test::RunStatus("ffprobe -v error -select_streams v:0 -show_entries format=size,duration:"
                                  "stream=height -of default=nw=1:nk=1 " +
                                      test::ShellQuote(path),
                                  &probed),
                  0);
        // ffprobe prints the stream's height, then the format's duration and size.
        const std::vector<std::string> p = Lines(probed);
        ASSERT_EQ(p.size(), 3u) << probed;
        EXPECT_EQ(stored, p[0]);
        EXPECT_EQ(stored, sorted[i]->is525 ? "480" : "576");
        EXPECT_EQ(shown, sorted[i]->wide ? "405" : "540") << "the height the picture is shown at stays";
        EXPECT_NEAR(std::stod(seconds), std::stod(p[1]), 0.0005);
        EXPECT_EQ(size, p[2]);
        EXPECT_EQ(datecode, isoDates[i]);
        EXPECT_EQ(timecode, "00:01:02:03");
        EXPECT_EQ(timecodeText, "00.01.02.03");
    }

    // An empty result is an empty array, still one document.
    const std::string none = Cli("info --json " + test::ShellQuote(dir.file("absent.avi")), &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(none, "[]\n");
}

TEST(JsonOutput, ScenesIsOneDocumentAndFramesOneObjectALine) {
    if (!test::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
    test::TempDir dir;
    const std::string clip = dir.file("clip.avi");
    test::WriteDvClip(clip, {2004, 7, 15, 13, 45, 50}, 6);

    int status = -1;
    const std::string scenes = Cli("scenes --json " + test::ShellQuote(clip), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Python(dir, scenes, R"(
import json, sys
for s in json.load(open(sys.argv[1])):
    print(s["Numero"], s["Datecode"], s["Timecode"], s["StartSeconds"], s["EndSeconds"], s["DurationSeconds"])
)",
                     &status),
              "1 2004-07-15T13:45:50 00:01:02:03 0 0.24 0.24\n");
    EXPECT_EQ(status, 0);

    const std::string frames = Cli("frames --json " + test::ShellQuote(clip), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Lines(frames).size(), 6u);
    EXPECT_EQ(Python(dir, frames, R"(
import json, sys
for line in open(sys.argv[1]):
    f = json.loads(line)
    print(f["Frame"], f["Datecode"], f["Timecode"])
)",
                     &status),
              "0 2004-07-15T13:45:50 00:01:02:03\n"
              "1 2004-07-15T13:45:50 00:01:02:04\n"
              "2 2004-07-15T13:45:50 00:01:02:05\n"
              "3 2004-07-15T13:45:50 00:01:02:06\n"
              "4 2004-07-15T13:45:50 00:01:02:07\n"
              "5 2004-07-15T13:45:50 00:01:02:08\n");
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace velinor
