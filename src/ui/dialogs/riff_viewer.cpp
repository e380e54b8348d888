#include "ui/dialogs/riff_viewer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "ui/dialogs/message_boxes.h"
#include "ui/kit/qt_text.h"

namespace velinor {

namespace {

constexpr const char* kSaveFilter = "Fichiers Log (*.log);;Fichiers Txt (*.txt);;Tous (*.*)";

}  // namespace

TRiffForm::TRiffForm(QWidget* parent) : QDialog(parent) {
    setObjectName("RiffForm");
    setWindowTitle("Analyser un fichier AVI");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    viewer_ = new QTextBrowser(this);
    viewer_->setObjectName("rxRiff");
    viewer_->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(viewer_, 1);
    auto* buttons = new QHBoxLayout;
    rich_ = new QCheckBox("Texte enrichi (.rtf)", this);
    rich_->setObjectName("cbRichText");
    rich_->setToolTip("Enregistrer le rapport avec ses couleurs (.rtf) ou en texte simple (.txt)");
    save_ = new QPushButton("Sauver", this);
    save_->setObjectName("btSauver");
    close_ = new QPushButton("Fermer", this);
    close_->setObjectName("btFermer");
    buttons->addWidget(rich_);
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    save_->setEnabled(false);
    connect(save_, &QPushButton::clicked, this, [this] { saveReport(); });
    connect(close_, &QPushButton::clicked, this, [this] { closeForm(); });
    resize(680, 560);

    // The window answers its own buttons while the walk goes on.
    report_.ProcessMessages = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    ChooseSaveFile = [this](const std::string& proposed,
                            const std::string& filter) -> std::optional<std::string> {
        const QString chosen =
            QFileDialog::getSaveFileName(this, "Enregistrer le rapport", Q(proposed), Q(filter));
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
    };
    OnError = [this](const std::string& message) { ShowErrorBox(this, message); };
}

void TRiffForm::AnalyseFile(const std::string& path) {
    show();
    raise();
    activateWindow();
    if (analysing_) return;  // one analysis at a time
    analysing_ = true;
    setWindowTitle(Q("En-tête du fichier " + path));
    save_->setEnabled(false);
    viewer_->clear();
    std::string error;
    bool done = false;
    try {
        done = report_.AnalyseFile(path);
    } catch (const std::exception& e) {
        error = e.what();
    }
    analysing_ = false;
    if (!error.empty()) {
        hide();
        throw std::runtime_error("Impossible d'analyser " + path + " : " + error);
    }
    // Closed meanwhile: the walk stopped, and the window stays closed.
    if (!done || report_.Cancelled()) return;
    viewer_->setHtml(Q(ReportHtml(report_.Lines())));
    save_->setEnabled(true);
}

void TRiffForm::saveReport() {
    if (report_.Lines().empty()) return;
    const bool richText = rich_->isChecked();
    std::filesystem::path proposed(report_.LastPath());
    proposed.replace_extension(richText ? ".rtf" : ".txt");
    const auto chosen = ChooseSaveFile ? ChooseSaveFile(proposed.string(), kSaveFilter) : std::nullopt;
    if (!chosen || chosen->empty()) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::string error;
    try {
        lastSaved_ = SaveReport(report_.Lines(), *chosen, richText);
    } catch (const std::exception& e) {
        error = e.what();
    }
    QGuiApplication::restoreOverrideCursor();
    if (!error.empty() && OnError) OnError(error);
}

void TRiffForm::closeForm() {
    // An analysis under way stops at its next chunk; the window keeps its place for next time.
    if (analysing_) report_.Cancel();
    hide();
}

void TRiffForm::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeForm();
}

void TRiffForm::reject() {
    closeForm();
}

}  // namespace velinor
