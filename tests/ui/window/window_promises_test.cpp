// What the window promises a user and must keep: a command's effect on the records is not undone
// by the window, the export columns are never lost, a command touches only the files the user
// chose and gives back the ones it did not reach, and the list stays still while a command works
// through it. Each case runs on a real window with real DV clips, on Qt's offscreen platform.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "filelist/avi_fichier.h"
#include "graph/sinks.h"
#include "media/riff_report.h"
#include "preview/viewdm.h"
#include "scenes/scn_file.h"
#include "support/temp_dir.h"
#include "ui/binding/main_menus.h"
#include "ui/dialogs/riff_viewer.h"
#include "ui/info/info_panel.h"
#include "ui/kit/dual_list_frame.h"
#include "ui/list/list_box.h"
#include "ui/list/list_frame.h"
#include "ui/options/options_frame.h"
#include "ui/preview/plaque.h"
#include "ui/preview/preview_handlers.h"
#include "ui/preview/vue_frame.h"
#include "ui/ui_harness.h"
#include "ui/window/main_window.h"

namespace velinor {
namespace {

namespace fs = std::filesystem;
using test::ModalResponder;
using test::WaitFor;

class WindowPromisesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        fs::create_directories(dir_.path() / "clips");
    }

    std::string Clip(const std::string& name, const DatecodeFields& date = {2007, 3, 4, 10, 11, 12}) {
        const std::string path = (dir_.path() / "clips" / name).string();
        test::WriteDvClip(path, date);
        return path;
    }

    std::unique_ptr<TUIForm> MakeWindow(std::vector<std::string> arguments = {}) {
        if (!ui_) ui_ = std::make_unique<QtUiDispatcher>();
        auto set = test::MakeCommandSet(*ui_);
        auto window =
            std::make_unique<TUIForm>(*set, test::ScratchPreferences(dir_.path()), std::move(arguments));
        window->AdoptCommandSet(std::move(set));
        window->ChooseMode = [](const std::string&) { return TSavePreferences::spRegistre; };
        return window;
    }

    // Shows the window and opens the paths as command-line arguments would.
    std::unique_ptr<TUIForm> OpenWindow(const std::vector<std::string>& paths) {
        auto window = MakeWindow(paths);
        window->show();
        window->Activate();
        EXPECT_TRUE(
            WaitFor([&] { return !window->List().Busy() && window->List().Count() == int(paths.size()); }));
        return window;
    }

    static bool Settled(TUIForm& window) {
        return WaitFor([&] { return !window.Engine().Running() && !window.CommandRunning(); });
    }
    static std::vector<std::string> SelectedPaths(TUIForm& window) {
        std::vector<std::string> paths;
        for (int i = 0; i < window.List().Count(); ++i)
            if (window.List().Selected(i)) paths.push_back(window.List().Item(i)->FileName);
        return paths;
    }

    // Makes the window the one that gets the keys, as a click on it does.
    static bool Activated(QWidget& window) {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    test::TempDir dir_;
    std::unique_ptr<QtUiDispatcher> ui_;
};

template <class T>
T& As(TUIForm& window, const char* name) {
    auto* typed = dynamic_cast<T*>(window.Action(name));
    if (!typed) throw std::runtime_error(std::string("pas d'action ") + name);
    return *typed;
}

// Keeps the volume the preview gives it.
class VolumeDevice : public graph::HeadlessAudioDevice {
public:
    void setVolume(double volume) override { volume_ = volume; }
    double volume_ = -1;
};

// Point 1: the time difference a command gives each file stays on it after the command.
TEST_F(WindowPromisesTest, TheTimeDifferenceCommandReachesEveryFile) {
    auto window = OpenWindow({Clip("a.avi"), Clip("b.avi")});
    window->List().SelectAllFichiers(true);
    ASSERT_TRUE(window->RunCommand("DecalageHoraire", {"0.5"}));
    ASSERT_TRUE(Settled(*window));
    ASSERT_EQ(window->List().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto* record = dynamic_cast<const TaviFichier*>(window->List().Item(i));
        ASSERT_NE(record, nullptr);
        EXPECT_DOUBLE_EQ(record->Decalage, 0.5) << record->Name;
        EXPECT_FALSE(record->DecalageText.empty()) << record->Name;
    }
    // A command that rebuilds a record keeps the shift the record had.
    window->List().SelectAllFichiers(true);
    ASSERT_TRUE(window->RunCommand("AjouterTimecode"));
    test::ModalResponder responder;
    responder.Then(ModalResponder::Click("Oui à Tous"));
    ASSERT_TRUE(Settled(*window));
    for (int i = 0; i < window->List().Count(); ++i)
        EXPECT_DOUBLE_EQ(dynamic_cast<const TaviFichier*>(window->List().Item(i))->Decalage, 0.5);
    EXPECT_TRUE(window->close());
}

// Point 2: every column stays in one of the two lists, through the options page, the column box
// and a restart with a store that lost some.
TEST_F(WindowPromisesTest, TheExportColumnsAreNeverLost) {
    const std::string a = Clip("a.avi");
    {
        auto window = OpenWindow({a});
        TListExportActions& exports = window->ListExports();
        // A first start exports a few columns, and offers the others.
        EXPECT_EQ(exports.saSelected.CurrentValue().size(), 5u);
        EXPECT_EQ(exports.saAvailable.CurrentValue().size(), 13u);

        // Options, Export, Edit, ">>", Ok: every column is exported.
        TDualListFrame& d = *window->OptionsFrame().DualListFrame;
        d.EditBtn->click();
        d.IncAllBtn->click();
        d.OKBtn->click();
        EXPECT_EQ(exports.saSelected.CurrentValue().size(), 18u);
        EXPECT_TRUE(exports.saAvailable.CurrentValue().empty());

        // The column box offers them all, ticked; its OK keeps the one unticked as available.
        int offered = -1, ticked = -1;
        std::string unticked;
        ModalResponder box;
        box.Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            auto* list = modal->findChild<QListWidget*>();
            if (!dialog || !list) return false;
            offered = list->count();
            ticked = 0;
            for (int i = 0; i < list->count(); ++i) ticked += list->item(i)->checkState() == Qt::Checked;
            unticked = list->item(0)->text().toStdString();
            list->item(0)->setCheckState(Qt::Unchecked);
            dialog->accept();
            return true;
        });
        window->Action("naSelectColumns")->Execute();
        ASSERT_TRUE(box.Done());
        EXPECT_EQ(offered, 18);
        EXPECT_EQ(ticked, 18);
        EXPECT_EQ(exports.saSelected.CurrentValue().size(), 17u);
        EXPECT_EQ(exports.saAvailable.CurrentValue(), std::vector<std::string>{unticked});

        // A store that lost columns from both lists, as the box of an older version left it.
        exports.saAvailable.SetValue({});
        exports.saSelected.SetValue({"Fps"});
        EXPECT_TRUE(window->close());
    }
    auto window = OpenWindow({a});
    EXPECT_EQ(window->ListExports().saSelected.CurrentValue(), std::vector<std::string>{"Fps"});
    EXPECT_EQ(window->ListExports().saAvailable.CurrentValue().size(), 17u);
    EXPECT_EQ(window->OptionsFrame().DualListFrame->SrcList->count(), 17);
    EXPECT_TRUE(window->close());
}

// Point 3: renaming two chosen files of three leaves the third alone, and the active file stays
// the one the user had; a cancelled command gives the selection back.
TEST_F(WindowPromisesTest, ACommandTouchesOnlyTheChosenFilesAndGivesBackTheOthers) {
    const std::string a = Clip("a.avi"), b = Clip("b.avi"), c = Clip("c.avi");
    auto window = OpenWindow({a, b, c});
    TFichierListModel& list = window->List();
    list.SetActiveIndex(list.IndexOfPath(a));
    list.SelectAllFichiers(false);
    list.SetSelected(list.IndexOfPath(b), true);
    ASSERT_EQ(SelectedPaths(*window), (std::vector<std::string>{a, b}));

    ModalResponder responder;
    responder.Then(ModalResponder::Click("Oui à Tous"));
    window->Action("ccAjouterDatecode")->Execute();
    ASSERT_TRUE(WaitFor([&] { return responder.Done(); }));
    ASSERT_TRUE(Settled(*window));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    const int third = list.IndexOfPath(c);
    ASSERT_GE(third, 0);
    EXPECT_FALSE(list.Selected(third));
    EXPECT_NE(list.ItemIndex(), third);
    ASSERT_NE(window->ActiveRecord(), nullptr);
    EXPECT_TRUE(window->ActiveRecord()->Name.starts_with("a_")) << window->ActiveRecord()->Name;
    EXPECT_EQ(list.SelectedCount(), 2);
    EXPECT_EQ(window->ListBox().selectionModel()->selectedRows().size(), 2);

    // Cancelled at the first question: the three files are selected again, as they were.
    list.SelectAllFichiers(true);
    ModalResponder cancel;
    cancel.Then(ModalResponder::Click("Annuler"));
    window->Action("ccAjouterTimecode")->Execute();
    ASSERT_TRUE(WaitFor([&] { return cancel.Done(); }));
    ASSERT_TRUE(Settled(*window));
    EXPECT_EQ(list.SelectedCount(), 3);
    EXPECT_EQ(window->ListBox().selectionModel()->selectedRows().size(), 3);
    EXPECT_TRUE(window->close());
}

// Point 4: while a command works through the selection, the list and its actions are disabled,
// so the files it works on can be neither re-sorted, removed nor reselected.
TEST_F(WindowPromisesTest, TheListStaysStillWhileACommandWorksThroughIt) {
    auto window = OpenWindow({Clip("a.avi"), Clip("b.avi", {2001, 1, 1, 0, 0, 0})});
    std::atomic<bool> started = false, release = false;
    tCustomCmd waits;
    waits.Name = "Attend";
    waits.Nombre = fnSelect;
    waits.OnExecution = [&](TAbstractListFichier*, const CmdParams&, TCommandEngine& ce, int) {
        started = true;
        while (!release && !ce.StopRequested()) ce.WaitSignal(50);
    };
    window->CommandSet().AddCommandGroup(
        [&](const std::string& name) { return name == "Attend" ? &waits : nullptr; });
    window->List().SelectAllFichiers(true);
    ASSERT_TRUE(window->RunCommand("Attend"));
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));

    EXPECT_FALSE(window->ListBox().isEnabled());
    for (const char* name : {"naTriDatecode", "naOterSelection", "naSelectionnerTout", "naVider"})
        EXPECT_FALSE(window->Action(name)->Enabled()) << name;
    // Reached another way (a script, the header), nothing changes either.
    const std::string first = window->List().Item(0)->FileName;
    window->Action("naTriDatecode")->Execute();
    window->Action("naOterSelection")->Execute();
    window->Action("naVider")->Execute();
    window->List().SortBy(SortIndexById("datecode"));
    EXPECT_EQ(window->List().Count(), 2);
    EXPECT_EQ(window->List().Item(0)->FileName, first);

    release = true;
    window->Engine().Signal();
    ASSERT_TRUE(Settled(*window));
    EXPECT_TRUE(window->ListBox().isEnabled());
    EXPECT_TRUE(window->Action("naTriDatecode")->Enabled());
    window->Action("naTriDatecode")->Execute();
    EXPECT_NE(window->List().Item(0)->FileName, first);
    EXPECT_TRUE(window->close());
}

// Point 5: in full screen the window's keys work on the backdrop: Alt+Return and Ctrl+F11 go
// in and out, Esc and Shift+Esc leave without stopping a command, and a letter does not move
// the list.
TEST_F(WindowPromisesTest, FullScreenAnswersTheWindowsKeys) {
    auto window = OpenWindow({Clip("a.avi"), Clip("b.avi")});
    auto& full = As<TCheckAction>(*window, "caFullscreen");
    Tplaque& plaque = window->PreviewHandlers().Plaque();
    ASSERT_TRUE(Activated(*window));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case leaving[] = {{Qt::Key_Escape, Qt::NoModifier},
                            {Qt::Key_Escape, Qt::ShiftModifier},
                            {Qt::Key_Return, Qt::AltModifier},
                            {Qt::Key_F11, Qt::ControlModifier}};
    for (const Case& c : leaving) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::AltModifier);
        ASSERT_TRUE(full.Checked());
        ASSERT_TRUE(Activated(plaque));
        const int active = window->List().ItemIndex();
        QTest::keyClick(&plaque, Qt::Key_B);  // a letter is nobody's key here
        EXPECT_EQ(window->List().ItemIndex(), active);
        EXPECT_TRUE(full.Checked());
        QTest::keyClick(&plaque, c.key, c.modifiers);
        EXPECT_FALSE(full.Checked());
        EXPECT_FALSE(plaque.isVisible());
        ASSERT_TRUE(Activated(*window));
    }
    EXPECT_TRUE(window->close());
}

// Point 6: with the file list focused, the preview's keys move the preview, and the arrow
// released after Ctrl does not take it back to the first picture.
TEST_F(WindowPromisesTest, TheNavigationKeysWorkFromTheFileList) {
    const std::string path = (dir_.path() / "clips" / "long.avi").string();
    test::WriteDvClip(path, {2007, 3, 4, 10, 11, 12}, 100);
    auto window = OpenWindow({path});
    ASSERT_TRUE(WaitFor([&] { return window->Preview().Opened; }));
    ASSERT_TRUE(Activated(*window));
    QWidget& list = window->ListBox();
    list.setFocus();
    ASSERT_TRUE(WaitFor([&] { return list.hasFocus(); }));
    window->Preview().SeekTo(50);
    struct Case {
        Qt::Key key;
        int64_t expected;
    };
    const Case cases[] = {{Qt::Key_Down, 75}, {Qt::Key_Up, 50},       {Qt::Key_End, 99},
                          {Qt::Key_Home, 0},  {Qt::Key_PageDown, 99}, {Qt::Key_Up, 74}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Ctrl goes up before the arrow, as fingers do.
        QTest::keyPress(&list, Qt::Key_Control);
        QTest::keyPress(&list, c.key, Qt::ControlModifier);
        QTest::keyRelease(&list, Qt::Key_Control, Qt::NoModifier);
        QTest::keyRelease(&list, c.key, Qt::NoModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->Preview().CurrentPosition(), c.expected);
        EXPECT_TRUE(window->Preview().Opened);
    }
    EXPECT_TRUE(window->close());
}

// Point 7: the saved volume is the one the sound comes out at, the gauge shows it in per cent,
// and the keypad's + and - change it.
TEST_F(WindowPromisesTest, TheSavedVolumeIsTheVolumeHeard) {
    const std::string a = Clip("a.avi");
    {
        auto window = OpenWindow({a});
        As<TIntegerAction>(*window, "iaVolume").SetValue(6'000);
        EXPECT_TRUE(window->close());
    }
    auto window = OpenWindow({a});
    EXPECT_EQ(As<TIntegerAction>(*window, "iaVolume").CurrentValue(), 6'000);
    auto device = std::make_shared<VolumeDevice>();
    window->VueFrame().SetAudio(device, nullptr);
    ASSERT_TRUE(window->VueFrame().OpenActive());
    ASSERT_TRUE(window->Preview().AudioRendered);
    EXPECT_DOUBLE_EQ(device->volume_, 0.6);
    QProgressBar& gauge = *window->InfoPanel().Gauge2();
    EXPECT_EQ(double(gauge.value() - gauge.minimum()) / (gauge.maximum() - gauge.minimum()), 0.6);

    ASSERT_TRUE(Activated(*window));
    QTest::keyClick(&window->ListBox(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(As<TIntegerAction>(*window, "iaVolume").CurrentValue(), 7'000);
    EXPECT_DOUBLE_EQ(device->volume_, 0.7);
    QTest::keyClick(&window->ListBox(), Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(&window->ListBox(), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(As<TIntegerAction>(*window, "iaVolume").CurrentValue(), 5'000);
    EXPECT_EQ(gauge.value(), gauge.minimum() + (gauge.maximum() - gauge.minimum()) / 2);
    EXPECT_TRUE(window->close());
}

// Point 8: WindowSize sizes the window (600 x 540 within the view's minimum, the remembered
// rectangle, the whole screen) but never undoes the saved rectangle at start; a key that two
// actions share shows on both their entries.
TEST_F(WindowPromisesTest, WindowSizeSizesTheWindowAndSharedKeysShowOnBothEntries) {
    const std::string a = Clip("a.avi");
    const QRect saved(120, 90, 1000, 700);
    {
        auto window = OpenWindow({a});
        auto& size = As<TIntegerAction>(*window, "iaWindowSize");
        size.SetValue(2);
        EXPECT_TRUE(WaitFor([&] { return window->isMaximized(); }));
        size.SetValue(0);
        EXPECT_FALSE(window->isMaximized());
        EXPECT_EQ(window->size(),
                  QSize(std::max(600, window->minimumWidth()), std::max(540, window->minimumHeight())));
        window->setGeometry(saved);
        size.SetValue(1);
        const TRect r = As<TRectAction>(*window, "raFormSave").CurrentValue();
        EXPECT_EQ(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), saved);
        size.SetValue(0);  // saved as it is, with the rectangle of the close
        window->setGeometry(saved);
        EXPECT_TRUE(window->close());
    }
    auto window = OpenWindow({a});
    EXPECT_EQ(window->geometry(), saved);

    struct Shared {
        const char* loser;
        const char* key;
    };
    for (const Shared& s : {Shared{"naOpenPreferredPlayList", "F8"}, Shared{"naParentFolder", "F9"}}) {
        QAction* entry = window->Binder().Find(std::string_view(s.loser));
        ASSERT_NE(entry, nullptr) << s.loser;
        EXPECT_TRUE(entry->shortcuts().isEmpty()) << s.loser;
        EXPECT_TRUE(entry->text().endsWith(QString("\t") + s.key)) << entry->text().toStdString();
    }
    EXPECT_TRUE(window->close());
}

// Point 9: each file that cannot be shown says why, with no command running: an empty file is no
// correct AVI, a WAVE file under an AVI name has only sound, a file deleted since is missing.
TEST_F(WindowPromisesTest, EachFileThatCannotBeShownSaysWhy) {
    const fs::path clips = dir_.path() / "clips";
    const std::string empty = (clips / "vide.avi").string(), wave = (clips / "son.avi").string();
    std::ofstream(empty).close();
    {
        std::ofstream out(wave, std::ios::binary);
        const char header[] =
            "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0"
            "\x02\0\x10\0data\0\0\0\0";
        out.write(header, sizeof header - 1);
    }
    const std::string gone = Clip("parti.avi");
    // A command ran first, as the user's day goes: it released its file and ended.
    const std::string other = Clip("autre.avi");
    auto window = OpenWindow({empty, wave, gone, other});
    window->List().SetActiveIndex(window->List().IndexOfPath(other));
    window->List().SelectAllFichiers(false);
    window->List().SetSelected(window->List().IndexOfPath(other), true);
    test::ModalResponder yes;
    yes.Then(ModalResponder::Click("Oui"));
    window->Action("ccAjouterTimecode")->Execute();
    ASSERT_TRUE(Settled(*window));
    fs::remove(gone);
    struct Case {
        std::string path;
        int notice;
        const char* says;
    };
    const Case cases[] = {{empty, 4, "ne semble pas être un fichier AVI correct"},
                          {wave, 3, "ne comprend que de l'audio"},
                          {gone, 1, "est introuvable"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        window->List().SetActiveIndex(window->List().IndexOfPath(c.path));
        EXPECT_EQ(window->VueFrame().Notice(), c.notice);
        EXPECT_NE(window->VueFrame().NoticeMarkup().find(c.says), std::string::npos)
            << window->VueFrame().NoticeMarkup();
    }
    EXPECT_TRUE(window->close());
}

// Point 10: the Word export asks nothing about Windows and writes its document.
TEST_F(WindowPromisesTest, TheWordExportAsksNothingAndWritesItsDocument) {
    const std::string a = Clip("a.avi");
    TwriteScene scn(a);
    ASSERT_TRUE(scn.AddScene(TSceneClass(0, 3)));
    ASSERT_TRUE(scn.AddScene(TSceneClass(3, 6)));
    ASSERT_TRUE(scn.Finish()) << scn.error();
    auto window = OpenWindow({a});
    std::vector<std::string> asked;
    ModalResponder record;
    for (int i = 0; i < 2; ++i)
        record.Then([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) asked.push_back(box->text().toStdString());
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return true;
        });
    window->List().SelectAllFichiers(true);
    window->Action("ccExporterScenesWord")->Execute();
    ASSERT_TRUE(Settled(*window));
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_TRUE(WaitFor([&] { return fs::exists(dir_.path() / "clips" / "a.docx"); }));
    EXPECT_TRUE(window->close());
}

// Point 11: F7 without its folder says so and where to choose it; an Excel export typed without
// an extension is written as .xlsx; F5 without a player for the file says so.
TEST_F(WindowPromisesTest, LaunchesThatCannotHappenSayWhy) {
    auto window = OpenWindow({Clip("a.avi")});
    As<TWidestringAction>(*window, "waDossierFavori").SetValue((dir_.path() / "absent").string());
    std::string said;
    ModalResponder ok;
    ok.Then(ModalResponder::Click("OK", &said));
    window->Action("naOpenPreferredFolder")->Execute();
    ASSERT_TRUE(WaitFor([&] { return ok.Done(); }));
    EXPECT_NE(said.find("absent n'existe pas"), std::string::npos) << said;
    EXPECT_NE(said.find("Dossier Préféré"), std::string::npos) << said;

    const fs::path typed = dir_.path() / "liste";
    window->ListExports().SaveDialog = [&](const std::string&, const std::string&, const std::string&,
                                           const std::string&) {
        return std::optional<std::string>(typed.string());
    };
    window->ListExports().ShowExported = nullptr;
    window->Action("waExportExcel")->Execute();
    EXPECT_TRUE(fs::exists(typed.string() + ".xlsx"));
    EXPECT_FALSE(fs::exists(typed));

    // No program for any type: the desktop's lists are empty here.
    const fs::path empty = dir_.path() / "xdg";
    fs::create_directories(empty / "data");
    fs::create_directories(empty / "config");
    const QByteArray saved[] = {qgetenv("XDG_DATA_DIRS"), qgetenv("XDG_DATA_HOME"),
                                qgetenv("XDG_CONFIG_HOME")};
    qputenv("XDG_DATA_DIRS", (empty / "data").c_str());
    qputenv("XDG_DATA_HOME", (empty / "data").c_str());
    qputenv("XDG_CONFIG_HOME", (empty / "config").c_str());
    std::string player;
    ModalResponder none;
    none.Then(ModalResponder::Click("OK", &player));
    window->Action("ccDefaultPlayer")->Execute();
    const bool answered = WaitFor([&] { return none.Done(); }) && Settled(*window);
    qputenv("XDG_DATA_DIRS", saved[0]);
    qputenv("XDG_DATA_HOME", saved[1]);
    qputenv("XDG_CONFIG_HOME", saved[2]);
    ASSERT_TRUE(answered);
    EXPECT_NE(player.find("Aucun lecteur"), std::string::npos) << player;
    EXPECT_TRUE(window->close());
}

// Point 12: a folder given on the command line opens with the folders it holds.
TEST_F(WindowPromisesTest, AFolderOnTheCommandLineIsOpened) {
    const fs::path folder = dir_.path() / "clips";
    Clip("a.avi");
    fs::create_directories(folder / "sous");
    test::WriteDvClip((folder / "sous" / "b.avi").string(), {2007, 3, 4, 10, 11, 12});
    auto window = MakeWindow({folder.string()});
    window->show();
    window->Activate();
    ASSERT_TRUE(WaitFor([&] { return !window->List().Busy() && window->List().Count() == 2; }));
    EXPECT_NE(window->ActiveRecord(), nullptr);
    EXPECT_TRUE(window->close());
}

// Point 13: the RIFF window is one window, captioned with the file, showing the report in its
// colours, saving it as text or rich text, and its "Fermer" stops an analysis under way.
TEST_F(WindowPromisesTest, TheRiffWindowShowsSavesAndCancels) {
    const std::string a = Clip("a.avi");
    auto window = OpenWindow({a});
    TRiffForm& form = window->RiffForm();
    window->Action("naRiffHeader")->Execute();
    ASSERT_TRUE(WaitFor([&] { return form.isVisible() && form.SaveButton()->isEnabled(); }));
    EXPECT_EQ(form.windowTitle().toStdString(), "En-tête du fichier " + a);
    const QString html = form.Viewer()->toHtml();
    EXPECT_TRUE(html.contains("#0000ff")) << html.left(400).toStdString();
    EXPECT_TRUE(form.Viewer()->toPlainText().contains("Fin de l'en-tête"));
    ASSERT_TRUE(Settled(*window));
    window->Action("naRiffHeader")->Execute();  // Ctrl+H again: the same window
    ASSERT_TRUE(Settled(*window));
    EXPECT_EQ(window->findChildren<QDialog*>("RiffForm").size(), 1);

    // Saved as text, then as rich text; a cancelled dialog writes nothing.
    std::optional<std::string> chosen;
    std::string proposed;
    form.ChooseSaveFile = [&](const std::string& path, const std::string&) {
        proposed = path;
        return chosen;
    };
    form.SaveButton()->click();
    EXPECT_EQ(proposed, (dir_.path() / "clips" / "a.txt").string());
    EXPECT_TRUE(form.LastSaved().empty());
    chosen = (dir_.path() / "rapport.log").string();
    form.SaveButton()->click();
    EXPECT_EQ(form.LastSaved(), (dir_.path() / "rapport.txt").string());
    std::ifstream text(form.LastSaved(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}), ReportPlainText(form.Report().Lines()));
    form.RichText()->setChecked(true);
    form.SaveButton()->click();
    EXPECT_EQ(form.LastSaved(), (dir_.path() / "rapport.rtf").string());
    std::ifstream rich(form.LastSaved(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(rich), {}), ReportRichText(form.Report().Lines()));

    // "Fermer" during the walk stops it at the next chunk, and the window goes.
    QTimer::singleShot(0, form.CloseButton(), [&] { form.CloseButton()->click(); });
    form.AnalyseFile(a);
    EXPECT_TRUE(form.Report().Cancelled());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.SaveButton()->isEnabled());
    EXPECT_TRUE(window->close());
}

// Point 15: long names are cut in their middle, read whole in their tip, and the user can widen
// the side column; the list side also moves to the right.
TEST_F(WindowPromisesTest, LongNamesCanBeReadWhole) {
    const std::string name = "multiscene_type2_scene_longue_numero_01.avi";
    auto window = OpenWindow({Clip(name)});
    TFichierListbox2& list = window->ListBox();
    EXPECT_EQ(list.textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(list.model()->index(0, 0).data(Qt::ToolTipRole).toString().toStdString(),
              (dir_.path() / "clips" / name).string());
    auto* splitter = window->findChild<QSplitter*>("SideSplitter");
    ASSERT_NE(splitter, nullptr);
    QWidget* side = window->findChild<QWidget*>("SideColumn");
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->width(), 296);
    EXPECT_EQ(splitter->indexOf(side), 0);
    const int nameWidth = list.columnWidth(0);
    splitter->setSizes({520, splitter->width() - 520, 0});
    QCoreApplication::processEvents();
    EXPECT_GE(side->width(), 500);
    // The room goes to the names, and the columns fill the list.
    EXPECT_GT(list.columnWidth(0), nameWidth);
    EXPECT_EQ(list.header()->length(), list.viewport()->width());
    As<TCheckAction>(*window, "caListeGauche").SetChecked(false);
    EXPECT_GT(splitter->indexOf(side), splitter->indexOf(&window->VueFrame()));
    EXPECT_GT(side->mapTo(window.get(), QPoint(0, 0)).x(),
              window->VueFrame().mapTo(window.get(), QPoint(0, 0)).x());
    EXPECT_TRUE(window->close());
}

// Point 16: the list does not move when the command gauge shows, and a toggle whose caption names
// the state it leads to draws no tick.
TEST_F(WindowPromisesTest, TheLayoutStaysStillAndMenusSayNothingFalse) {
    auto window = OpenWindow({Clip("a.avi")});
    // Settled: the preview opened and the labels show their texts.
    ASSERT_TRUE(WaitFor([&] { return window->Preview().Opened; }));
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    const int top = window->ListeFrame().mapTo(window.get(), QPoint(0, 0)).y();
    window->InfoPanel().Gauge1()->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ListeFrame().mapTo(window.get(), QPoint(0, 0)).y(), top);
    window->InfoPanel().Gauge1()->hide();

    // The options page's close link is hidden while the columns are edited, and never lies
    // over the page's tabs.
    As<TCheckAction>(*window, "caOptions").SetChecked(true);
    auto* link = window->findChild<QLabel*>("close_closeOptions");
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isHidden());
    TOptionsFrame& options = window->OptionsFrame();
    QWidget* tabs = options.findChild<QTabWidget*>("PageControl");
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->geometry().intersects(link->geometry()));
    options.DualListFrame->EditBtn->click();
    EXPECT_TRUE(link->isHidden());
    options.DualListFrame->CancelBtn->click();
    EXPECT_FALSE(link->isHidden());
    As<TCheckAction>(*window, "caOptions").SetChecked(false);

    auto& left = As<TCheckAction>(*window, "caListeGauche");
    ASSERT_TRUE(left.Checked());
    QAction* entry = window->Binder().Find(left);
    EXPECT_EQ(entry->text().toStdString(), "Mettre Liste à Droite");
    EXPECT_FALSE(MenuShowsTick(window->Binder(), *entry));
    EXPECT_TRUE(MenuShowsTick(window->Binder(), *window->Binder().Find(std::string_view("caVideoSeule"))) ==
                As<TCheckAction>(*window, "caVideoSeule").Checked());
    EXPECT_TRUE(window->close());
}

}  // namespace
}  // namespace velinor
