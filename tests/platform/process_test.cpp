// Starting other programs: what the desktop's tools answer reaches the caller, with stand-ins for
// xdg-open on PATH and no session bus.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace velinor {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts a stand-in xdg-open first on PATH, which writes its argument to a file and exits with
// `status`; no session bus, so the file manager is never reached. Restores both on destruction.
class StandIn {
public:
    StandIn(const test::TempDir& dir, int status) : log_(dir.file("opened.txt")) {
        const std::string script = dir.file("xdg-open");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > " << test::ShellQuote(log_)
                              << "\necho 'xdg-open: no method available' >&2\nexit " << status << "\n";
        ::chmod(script.c_str(), 0755);
        save("PATH");
        save("DBUS_SESSION_BUS_ADDRESS");
        ::setenv("PATH", (dir.path().string() + ":/usr/bin:/bin").c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);
    }
    ~StandIn() {
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    std::string Opened() const { return ReadAll(log_); }

private:
    void save(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::string log_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Launches, XdgOpenFailuresReachTheCaller) {
    struct Case {
        int status;
        const char* reason;  // empty: success
    };
    const Case cases[] = {
        {0, ""},
        {2, "fichier ou dossier introuvable"},
        {3, "un outil dont xdg-open a besoin n'est pas installé"},
        {4, "aucun programme du bureau n'a pu l'ouvrir"},
        {9, "xdg-open a échoué (code 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        test::TempDir dir;
        const StandIn xdgOpen(dir, c.status);
        const std::string clip = dir.file("clip d'été.avi");
        std::ofstream(clip) << "x";
        const std::string opened = OpenWithDefault(clip);
        EXPECT_EQ(xdgOpen.Opened(), clip);
        if (c.reason[0] == '\0') {
            EXPECT_EQ(opened, "");
        } else {
            EXPECT_EQ(opened, "Impossible d'ouvrir " + clip + " : " + c.reason);
        }

        // Without a file manager on the bus, the folder is opened instead, with the same answer.
        const std::string shown = ShowInFolder(clip);
        EXPECT_EQ(xdgOpen.Opened(), dir.path().string());
        EXPECT_EQ(shown.empty(), c.reason[0] == '\0') << shown;
    }
}

TEST(Launches, AProgramThatCannotStartSaysWhy) {
    test::TempDir dir;
    std::ofstream(dir.file("not-a-program")) << "text";
    ::chmod(dir.file("not-a-program").c_str(), 0644);
    struct Case {
        std::string program;
        std::string reason;
    };
    const Case cases[] = {
        {dir.file("absent"),
         "Impossible de lancer " + dir.file("absent") + " : fichier ou dossier introuvable"},
        {dir.file("not-a-program"), "Impossible de lancer " + dir.file("not-a-program") + " : accès refusé"},
        {"", "Aucun programme n'est choisi."},
        {"/bin/true", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StartProgram(c.program, {"arg"}), c.reason) << c.program;

    // No xdg-open at all.
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    ::setenv("PATH", dir.path().c_str(), 1);
    const std::string opened = OpenWithDefault(dir.file("not-a-program"));
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(opened, "Impossible d'ouvrir " + dir.file("not-a-program") +
                          " : xdg-open ne peut pas être lancé (fichier ou dossier introuvable)");
}

}  // namespace
}  // namespace velinor
