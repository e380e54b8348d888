// The window under a real X server, driven by real key presses (xdotool's XTEST events), at the
// scale factors a desktop gives it: it fits a 1400 x 1000 screen at scale 1 and 1.4, its status
// bar in view; the keypad's + and - change the volume; Ctrl+Down and Ctrl+End pressed in the
// file list move the preview; Alt+Return and Esc go in and out of full screen. The test starts
// its own Xvfb and runs the checks in a child of this test program, one per scale factor, since
// the platform and the scale are chosen once per process. With VELINOR_SCREENSHOTS set to a
// folder, the child leaves a screenshot of the window there.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "actions/actions.h"
#include "app/command_set.h"
#include "preview/viewdm.h"
#include "support/temp_dir.h"
#include "ui/kit/qt_dispatcher.h"
#include "ui/list/list_box.h"
#include "ui/preview/plaque.h"
#include "ui/preview/preview_handlers.h"
#include "ui/ui_harness.h"
#include "ui/window/main_window.h"

namespace velinor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "VELINOR_WINDOW_SCREEN_CHILD";

bool OnPath(const char* program) {
    return QProcess::execute("sh", {"-c", QString("command -v ") + program + " >/dev/null"}) == 0;
}

// Xvfb on a display it picks itself; stopped at the end of the scope.
class XServer {
public:
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Start(const std::string& screen) {
        int fds[2] = {-1, -1};
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') display_ += c;
        close(fds[0]);
        return pid_ > 0 && !display_.empty();
    }
    std::string Display() const { return ":" + display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(WindowScreenTest, KeysAndSizeOnARealXServerAtScaleOneAndOnePointFour) {
    if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "the child runs the checks";
    for (const char* program : {"Xvfb", "xdotool"})
        if (!OnPath(program))
            GTEST_SKIP() << program << " n'est pas installé (scripts/install-deps l'installe)";
    test::TempDir dir;
    XServer x;
    ASSERT_TRUE(x.Start("1400x1000x24")) << "Xvfb did not say its display";
    for (const char* scale : {"1", "1.4"}) {
        SCOPED_TRACE(std::string("QT_SCALE_FACTOR=") + scale);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, "1");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        env.insert("DISPLAY", QString::fromStdString(x.Display()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_SCALE_FACTOR", scale);
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir.path() / scale / "config").string()));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowScreenChild.*"});
        ASSERT_TRUE(child.waitForFinished(300'000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

// Sends real key strokes to the focused window, and lets the window take them.
bool Keys(const QStringList& arguments) {
    const bool sent = QProcess::execute("xdotool", arguments) == 0;
    QCoreApplication::processEvents();
    return sent;
}

TEST(WindowScreenChild, KeysAndSize) {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "run by WindowScreenTest in a child";
    test::TempDir dir;
    const std::string clip = (dir.path() / "touches.avi").string();
    test::WriteDvClip(clip, {2015, 6, 1, 12, 0, 0}, 100);
    QtUiDispatcher ui;
    const std::unique_ptr<TCommandSet> set = test::MakeCommandSet(ui);
    TUIForm window(*set, test::ScratchPreferences(dir.path()), {clip});
    window.ChooseMode = [](const std::string&) { return TSavePreferences::spRegistre; };
    window.show();
    window.Activate();
    ASSERT_TRUE(test::WaitFor([&] { return window.List().Count() == 1 && window.Preview().Opened; }));

    // The whole window, its status bar included, is on the screen.
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on " << area.width()
        << "x" << area.height();
    const QStatusBar* status = window.statusBar();
    EXPECT_TRUE(area.contains(QRect(status->mapToGlobal(QPoint(0, 0)), status->size())));
    if (const QByteArray shots = qgetenv("VELINOR_SCREENSHOTS"); !shots.isEmpty()) {
        QCoreApplication::processEvents();
        window.screen()->grabWindow(0).save(QString::fromUtf8(shots) + "/fenetre-" +
                                            qgetenv("QT_SCALE_FACTOR") + ".png");
    }

    window.activateWindow();
    ASSERT_TRUE(test::WaitFor([&] { return window.isActiveWindow(); }));
    window.ListBox().setFocus();
    ASSERT_TRUE(test::WaitFor([&] { return window.ListBox().hasFocus(); }));

    // The keypad.
    auto& volume = dynamic_cast<TIntegerAction&>(*window.Action("iaVolume"));
    volume.SetValue(5'000);
    ASSERT_TRUE(Keys({"key", "KP_Add"}));
    EXPECT_TRUE(test::WaitFor([&] { return volume.CurrentValue() == 6'000; })) << volume.CurrentValue();
    ASSERT_TRUE(Keys({"key", "KP_Subtract", "KP_Subtract"}));
    EXPECT_TRUE(test::WaitFor([&] { return volume.CurrentValue() == 4'000; })) << volume.CurrentValue();

    // The preview's keys from the list, Ctrl let go before the arrow.
    window.Preview().SeekTo(10);
    ASSERT_TRUE(Keys({"keydown", "ctrl", "keydown", "Down", "keyup", "ctrl", "keyup", "Down"}));
    EXPECT_TRUE(test::WaitFor([&] { return window.Preview().CurrentPosition() == 35; }))
        << window.Preview().CurrentPosition();
    ASSERT_TRUE(Keys({"key", "ctrl+End"}));
    EXPECT_TRUE(test::WaitFor([&] { return window.Preview().CurrentPosition() == 99; }))
        << window.Preview().CurrentPosition();

    // Full screen and back with the keyboard alone.
    auto& full = dynamic_cast<TCheckAction&>(*window.Action("caFullscreen"));
    ASSERT_TRUE(Keys({"key", "alt+Return"}));
    ASSERT_TRUE(test::WaitFor([&] { return full.Checked(); }));
    Tplaque& plaque = window.PreviewHandlers().Plaque();
    ASSERT_TRUE(test::WaitFor([&] { return plaque.isActiveWindow(); }));
    ASSERT_TRUE(Keys({"key", "Escape"}));
    EXPECT_TRUE(test::WaitFor([&] { return !full.Checked() && !plaque.isVisible(); }));
    window.close();
}

}  // namespace
}  // namespace velinor
