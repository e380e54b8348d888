// The "Envoyer vers" entry as a freedesktop.org desktop reads it: valid, hidden from the menu,
// and offered for AVI files by GIO (gio mime) once written, even where the user's applications
// folder already has a MIME cache, and no longer once removed.
#include "app/send_to.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/avi_fixtures.h"
#include "support/temp_dir.h"

namespace velinor {
namespace {

namespace fs = std::filesystem;

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SendTo, TheEntryIsOfferedForAviFilesOnceWrittenAndNoLongerOnceRemoved) {
    if (!test::HaveProgram("gio") || !test::HaveProgram("update-desktop-database"))
        GTEST_SKIP() << "gio or update-desktop-database missing";
    test::TempDir dir;
    const ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
    const ScopedEnv system("XDG_DATA_DIRS", dir.file("system"));
    const ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
    // The program the entry starts: it must exist, or the desktop ignores the entry (TryExec).
    const std::string program = dir.file("velinor");
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), 0755);
    const std::string entry = SendToEntryPath(program);
    ASSERT_EQ(entry, dir.file("data/applications/velinor-sendto.desktop"));
    // A MIME cache that does not know the entry yet, as any user who installed an application has.
    fs::create_directories(dir.file("data/applications"));
    ASSERT_EQ(
        test::RunStatus("update-desktop-database -q " + test::ShellQuote(dir.file("data/applications"))), 0);

    const auto offered = [] {
        std::string out;
        test::RunStatus("gio mime video/x-msvideo 2>&1", &out);
        return out.find("velinor-sendto.desktop") != std::string::npos;
    };
    EXPECT_FALSE(offered());

    ASSERT_TRUE(SetSendToEntry(true, program, entry));
    std::string text;
    ASSERT_EQ(test::RunStatus("cat " + test::ShellQuote(entry), &text), 0);
    for (const std::string& line : {std::string("NoDisplay=true\n"), "TryExec=" + program + "\n",
                                    std::string("Icon=fr.morvane.Velinor\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    if (test::HaveProgram("desktop-file-validate")) {
        std::string problems;
        EXPECT_EQ(test::RunStatus("desktop-file-validate " + test::ShellQuote(entry) + " 2>&1", &problems), 0)
            << problems;
    }
    EXPECT_TRUE(offered());

    ASSERT_TRUE(SetSendToEntry(false, program, entry));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(offered());
}

}  // namespace
}  // namespace velinor
