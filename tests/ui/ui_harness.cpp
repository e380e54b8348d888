#include "ui/ui_harness.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <fstream>
#include <memory>
#include <vector>

#include "ui/kit/qt_dispatcher.h"

namespace velinor::test {

std::string OffscreenPlatform() {
    static const std::string platform = [] {
        // One file for every test process, each writing it whole under a name of its own first.
        const std::filesystem::path config = std::filesystem::temp_directory_path() /
                                             ("velinor-offscreen-" + std::to_string(::getuid()) + ".json");
        const std::filesystem::path mine = config.string() + "." + std::to_string(::getpid());
        std::ofstream(mine) << R"({"screens": [{"name": "OffscreenScreen", "x": 0, "y": 0, "width": 1920, )"
                               R"("height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        std::error_code ec;
        std::filesystem::rename(mine, config, ec);
        return "offscreen:configfile=" + config.string();
    }();
    return platform;
}

void EnsureApplication() {
    static std::unique_ptr<QApplication> app;
    if (app || QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", OffscreenPlatform().c_str());
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
}

std::unique_ptr<TCommandSet> MakeCommandSet(UiDispatcher& ui) {
    return std::make_unique<TCommandSet>(
        ui, [](const std::function<bool()>& done) { QtUiDispatcher::PumpUntil(done); });
}

PreferencesPaths ScratchPreferences(const std::filesystem::path& dir) {
    return {dir / "config", dir / "program", (dir / "program" / "velinor").string()};
}

bool WaitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(60'000);
    QTimer wake;  // wakes the wait when `done` changes without an event
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

ModalResponder::ModalResponder() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || steps_.empty() || !modal->isVisible()) return;
        if (steps_.front()(modal)) steps_.pop_front();
    });
    timer_.start();
}

ModalResponder::Step ModalResponder::Click(const QString& caption, std::string* seen) {
    return [caption, seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        for (QAbstractButton* button : box->buttons())
            if (QString(button->text()).remove('&') == QString(caption).remove('&')) {
                if (seen) *seen = box->text().toStdString();
                button->click();
                return true;
            }
        return false;
    };
}

}  // namespace velinor::test
