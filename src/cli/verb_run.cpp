// velinor-cli run: runs one command of the catalogue over the given files, all selected.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_set_options.h"
#include "cli/progress_line.h"
#include "cli/stop_signals.h"
#include "cli/verbs.h"
#include "media/riff_report.h"

namespace velinor::cli {

namespace {

const char kUsage[] =
    "Utilisation : velinor-cli run COMMANDE [--param VALEUR]... [--set NOM=VALEUR]... [--preferences] "
    "[--yes-all|--no-all|--ask] [--] CHEMINS...\n";

enum class Mode { YesAll, NoAll, Ask };

// `name` with its backslashes doubled and C escapes (\n, \t, \r, \ooo) for control characters.
std::string EscapedName(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (b < 0x20 || b == 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", b);
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

// Answers the questions from the options, or on the terminal. A stop signal while a question
// waits for its answer cancels the command.
class CliConfirmer final : public TConfirmer {
public:
    CliConfirmer(Mode mode, const std::atomic<bool>& stopping) : mode_(mode), stopping_(stopping) {}
    TAnswer Ask(const std::string& question, bool several) override {
        if (mode_ == Mode::YesAll) return TAnswer::OuiATous;
        if (mode_ == Mode::NoAll) return TAnswer::NonATous;
        for (;;) {
            std::fprintf(stderr, "%s\n%s ", question.c_str(),
                         several ? "[o]ui, [n]on, [a]nnuler, n[on] à tous (r), oui à [t]ous ?"
                                 : "[o]ui, [n]on, [a]nnuler ?");
            std::fflush(stderr);
            std::string line;
            if (!waitForInput() || !std::getline(std::cin, line)) return TAnswer::Annuler;
            const char c = line.empty() ? ' ' : char(std::tolower(static_cast<unsigned char>(line[0])));
            if (c == 'o') return TAnswer::Oui;
            if (c == 'n') return TAnswer::Non;
            if (c == 'a') return TAnswer::Annuler;
            if (several && c == 'r') return TAnswer::NonATous;
            if (several && c == 't') return TAnswer::OuiATous;
        }
    }

private:
    // True when a line can be read, false when the command is stopping.
    bool waitForInput() const {
        while (!stopping_.load()) {
            if (std::cin.rdbuf()->in_avail() > 0) return true;
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (poll(&input, 1, 100) > 0) return true;
        }
        return false;
    }

    Mode mode_;
    const std::atomic<bool>& stopping_;
};

// What `run` was asked: the command, its parameters, the paths and how questions are answered.
struct RunRequest {
    std::string name;
    CmdParams params;
    std::vector<std::string> paths;
    Mode mode = Mode::NoAll;
};

// Reads `run`'s own arguments (the common options are already taken out). Prints the reason and
// the usage and returns false when they cannot be read.
bool ReadRunArgs(const Args& args, RunRequest& request) {
    request.mode = isatty(STDIN_FILENO) ? Mode::Ask : Mode::NoAll;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || (arg != kEndOfOptions && !arg.starts_with("--"))) {
            if (request.name.empty())
                request.name = arg;
            else
                request.paths.push_back(arg);
        } else if (arg == kEndOfOptions) {
            optionsEnded = true;
        } else if (arg == "--param" && i + 1 < args.size()) {
            request.params.push_back(args[++i]);
        } else if (arg == "--yes-all") {
            request.mode = Mode::YesAll;
        } else if (arg == "--no-all") {
            request.mode = Mode::NoAll;
        } else if (arg == "--ask") {
            request.mode = Mode::Ask;
        } else {
            std::fprintf(stderr, "Argument inattendu : %s\n%s", arg.c_str(), kUsage);
            return false;
        }
    }
    if (request.name.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return false;
    }
    return true;
}

// The engine's messages, refusals and progress on stderr. On a terminal, the progress is one line
// redrawn in place: the bar, the exact share, the file and the time left.
class TerminalReport {
public:
    explicit TerminalReport(TCommandEngine& engine) : terminal_(isatty(STDERR_FILENO)) {
        engine.OnMessageCommand = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
        engine.OnNoticeCommand = engine.OnMessageCommand;
        engine.OnErrorCommand = [](const std::string& text, TErrorType type) {
            const char* line = type == etError      ? "\nLe fichier courant a été interrompu."
                               : type == etAllError ? "\nLa commande va être interrompue."
                                                    : "";
            std::fprintf(stderr, "%s%s\n", text.c_str(), line);
        };
        engine.OnRefuseFichier = [](TAbstractListFichier* record, const std::string& reason) {
            std::fprintf(stderr, "Fichier ignoré : %s (%s).\n", record->FileName.c_str(), reason.c_str());
        };
        engine.OnStartFichier = [this](TAbstractListFichier* record, const CmdParams&, int) {
            fileName_ = record ? EscapedName(record->Name) : std::string();
        };
        engine.OnStartProgress = [this](int64_t max) {
            progressMax_ = max;
            progressStart_ = std::chrono::steady_clock::now();
        };
        engine.OnSetProgress = [this](int64_t pos) { drawProgress(pos); };
        engine.OnEndProgress = [this] {
            if (terminal_ && progressMax_ > 0) std::fprintf(stderr, "\n");
        };
    }

private:
    void drawProgress(int64_t pos) const {
        if (!terminal_ || progressMax_ <= 0) return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - progressStart_).count();
        winsize size{};
        const int columns =
            ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
        // "\033[K" clears what a longer line left on the right.
        std::fprintf(stderr, "\r%s\033[K",
                     ProgressLine(pos, progressMax_, fileName_, elapsed, columns - 1).c_str());
        std::fflush(stderr);
    }

    bool terminal_;
    int64_t progressMax_ = 0;
    std::string fileName_;
    std::chrono::steady_clock::time_point progressStart_;
};

}  // namespace

int RunCommand(const Args& given) {
    Args args = given;
    CommonOptions common;
    if (!TakeCommonOptions(args, common, kUsage)) return 2;
    RunRequest request;
    if (!ReadRunArgs(args, request)) return 2;
    const std::string& name = request.name;
    const CmdParams& params = request.params;
    const std::vector<std::string>& paths = request.paths;

    CliCommandSet cli;
    TCommandSet& set = *cli.set;
    tAbstractCmd* command = set.FindCommand(name);
    if (!command) {
        std::fprintf(stderr, "Commande inconnue : %s\n", name.c_str());
        return 2;
    }
    if (!cli.Configure(common)) return 2;
    if (command->Nombre != fnNone && paths.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }

    // A stop signal stops the opening or the command as Escape does in the window: what the
    // command wrote so far is finished and listed, and the run fails.
    std::atomic<bool> stopping = false;
    StopSignals signals([&](int) {
        stopping = true;
        cli.ui.post([&set] {
            set.List.StopOpening();
            set.Engine.InterruptAll();
            set.Engine.Signal();
        });
    });

    int status = 0;
    const std::vector<int> found = set.OpenPaths(paths);
    for (size_t i = 0; i < paths.size(); ++i)
        if (found[i] == 0) {
            std::fprintf(stderr, "Aucun fichier trouvé : %s\n", paths[i].c_str());
            status = 1;
        }

    if (!stopping) cli.RemoveLeftovers();

    set.Dm.ShowRiffHeader = [](const std::string& path) {
        RiffReport report;
        report.AnalyseFile(path);
        for (const std::string& line : report.Lines()) std::printf("%s\n", PlainText(line).c_str());
    };
    // The scene commands take each scene's texts and thumbnail from the preview, which then
    // follows the file the engine makes active, as the window's preview does.
    const auto& scenes = set.Scenes.Commands();
    const auto& exports = set.SceneExports.Commands();
    set.PreviewFollowsActive = std::find(scenes.begin(), scenes.end(), command) != scenes.end() ||
                               std::find(exports.begin(), exports.end(), command) != exports.end();
    set.List.OnActiveChange = [&set](TAbstractListFichier* record) { set.ActiveFileChanged(record); };

    CliConfirmer confirmer(request.mode, stopping);
    TCommandEngine& engine = set.Engine;
    engine.Confirmer = &confirmer;
    TerminalReport report(engine);
    set.AfterCommandStart = [&] {
        cli.ui.RunUntil([&engine] { return !engine.Running(); });
        cli.ui.RunPending();
    };

    // A command the window would grey out is refused with the reason the window's state gives.
    bool ran = false;
    std::string refusal;
    set.OnRefused = [&refusal](const std::string& reason) { refusal = reason; };
    if (stopping) {
        // Stopped while the files were being opened: no command starts.
    } else if (command->Nombre == fnSingle) {
        std::vector<std::string> files;
        for (int i = 0; i < set.List.Count(); ++i) files.push_back(set.List.Item(i)->FileName);
        for (const auto& file : files) {
            if (stopping) break;
            const int index = set.List.IndexOfPath(file);
            if (index < 0) continue;
            set.List.SetActiveIndex(index);
            ran = set.RunCommand(command->Name, params) || ran;
        }
    } else {
        set.List.SelectAllFichiers(true);
        ran = set.RunCommand(command->Name, params);
    }
    const auto stopped = [&] {
        std::fprintf(stderr, "Commande %s arrêtée par %s.\n", command->Name.c_str(),
                     StopSignalName(signals.Received()));
        return StoppedStatus(signals.Received());
    };
    if (!ran && stopping) return stopped();
    if (!ran) {
        if (!refusal.empty())
            std::fprintf(stderr, "%s\n", refusal.c_str());
        else
            std::fprintf(stderr, "La commande %s ne s'applique à aucun fichier.\n", command->Name.c_str());
        return 1;
    }
    // One path a line; a name holding a line break (or another control character or a
    // backslash) is written with C escapes, as "ls -b" writes it, so each line is one file.
    for (int i = 0; i < set.List.Count(); ++i)
        std::printf("%s\n", EscapedName(set.List.Item(i)->FileName).c_str());
    if (std::fflush(stdout) != 0) return 1;
    if (stopping) return stopped();
    if (!cli.RunExports()) return 1;
    // A file the command could not use is a file that did not succeed.
    return engine.Failures() > 0 || engine.Refused() > 0 ? 1 : status;
}

}  // namespace velinor::cli
