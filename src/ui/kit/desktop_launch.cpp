#include "ui/kit/desktop_launch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <future>
#include <memory>

#include "platform/process.h"

namespace velinor {

namespace {

bool OnGuiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

std::string OpenFolder(const std::string& path) {
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return {};
    return "Impossible d'ouvrir le dossier " + folder.toStdString() +
           " : aucun programme du bureau ne l'ouvre";
}

// GUI thread: asks the file manager, then falls back to the folder; `done` gets the outcome.
void StartShowing(const std::string& path, std::function<void(const std::string&)> done) {
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded)}
         << QString();
    const QDBusPendingCall pending =
        QDBusConnection::sessionBus().asyncCall(call, int(kOpenAnswerTime.count()));
    auto* watcher = new QDBusPendingCallWatcher(pending, QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, path, done = std::move(done)] {
                         watcher->deleteLater();
                         const std::string error = watcher->isError() ? OpenFolder(path) : std::string();
                         if (done) done(error);
                     });
}

}  // namespace

std::string ShowInFileManager(const std::string& path, std::function<void(const std::string&)> late) {
    if (!QCoreApplication::instance()) return ShowInFolder(path);
    if (OnGuiThread()) {
        StartShowing(path, [late = std::move(late)](const std::string& error) {
            if (!error.empty() && late) late(error);
        });
        return {};
    }
    auto outcome = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = outcome->get_future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [path, outcome] {
            StartShowing(path, [outcome](const std::string& error) { outcome->set_value(error); });
        },
        Qt::QueuedConnection);
    if (answer.wait_for(kOpenAnswerTime + std::chrono::seconds(2)) != std::future_status::ready)
        return "Le gestionnaire de fichiers n'a pas répondu pour " + path + ".";
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return "Le programme se ferme : " + path + " n'a pas été montré.";
    }
}

std::string OpenDocument(const std::string& path) {
    if (!QCoreApplication::instance()) return OpenWithDefault(path);
    bool opened = false;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    if (OnGuiThread())
        opened = QDesktopServices::openUrl(url);
    else
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&opened, &url] { opened = QDesktopServices::openUrl(url); },
            Qt::BlockingQueuedConnection);
    if (opened) return {};
    return "Impossible d'ouvrir " + path + " : aucun programme du bureau ne l'ouvre";
}

}  // namespace velinor
