#pragma once
// The RIFF report window `TRiffForm` ("Analyser un fichier AVI"): one window, kept between uses,
// that shows the structure report of an AVI file in its colours, saves it as plain or rich text,
// and whose "Fermer" cancels an analysis under way. One analysis at a time. GUI thread only.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "media/riff_report.h"

class QCheckBox;
class QPushButton;
class QTextBrowser;

namespace velinor {

class TRiffForm final : public QDialog {
public:
    explicit TRiffForm(QWidget* parent = nullptr);

    // Shows the window and the report of the file at `path`; a request while an analysis runs
    // only brings the window to the front. Throws std::runtime_error with a French message when
    // the file cannot be read.
    void AnalyseFile(const std::string& path);
    bool Analysing() const { return analysing_; }

    // The save dialog: the proposed path and the filter; the chosen path, or nothing when
    // cancelled. The default shows Qt's save dialog.
    std::function<std::optional<std::string>(const std::string& proposed, const std::string& filter)>
        ChooseSaveFile;
    // Said when saving failed; the default shows an error box.
    std::function<void(const std::string& message)> OnError;

    const RiffReport& Report() const { return report_; }
    QTextBrowser* Viewer() const { return viewer_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* CloseButton() const { return close_; }
    QCheckBox* RichText() const { return rich_; }
    // The file written by the last save; empty when none was.
    const std::string& LastSaved() const { return lastSaved_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void saveReport();
    void closeForm();

    RiffReport report_;
    QTextBrowser* viewer_;
    QPushButton* save_;
    QPushButton* close_;
    QCheckBox* rich_;
    bool analysing_ = false;
    std::string lastSaved_;
};

}  // namespace velinor
