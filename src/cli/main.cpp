// velinor-cli: the headless front end. Scripts and tests depend on its verbs; keep them stable.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "cli/command_set_options.h"
#include "cli/verbs.h"
#include "platform/error_text.h"
#include "platform/product.h"

namespace velinor::cli {
// Each verb lives in its own file.
int RunFrames(const Args& args);
int RunRiff(const Args& args);
int runScript(const Args& args);
int RunInfo(const Args& args);
int RunCommand(const Args& args);
int RunScenes(const Args& args);
}  // namespace velinor::cli

namespace {

using velinor::cli::Verb;

// The verbs that read one file take the common options too: the settings are checked and applied
// as for the others; the scene verb also reads its own two.
template <int (*Run)(const velinor::cli::Args&), bool PassSceneSettings>
int WithCommonOptions(const velinor::cli::Args& given) {
    velinor::cli::Args args = given;
    velinor::cli::CommonOptions common;
    if (!velinor::cli::TakeCommonOptions(args, common, "")) return 2;
    velinor::cli::CliCommandSet cli;
    if (!cli.Configure(common)) return 2;
    if (PassSceneSettings) {
        // Before "--", where the verb still reads options.
        auto at = std::find(args.begin(), args.end(), velinor::cli::kEndOfOptions);
        for (const auto& [name, value] : common.sets)
            if (cli.set->ScriptAction(name) == cli.set->ScriptAction("FormatAfficherDatecode") ||
                cli.set->ScriptAction(name) == cli.set->ScriptAction("FormatDuree")) {
                at = args.insert(at, {"--set", cli.set->ScriptAction(name)->ScriptName + "=" + value}) + 2;
            }
    }
    return Run(args);
}

const Verb kVerbs[] = {
    {"help", "help", nullptr},
    {"frames", "frames FICHIER [--json]", WithCommonOptions<velinor::cli::RunFrames, false>},
    {"riff", "riff FICHIER [--markup]", WithCommonOptions<velinor::cli::RunRiff, false>},
    {"script", "script FICHIER [CHEMINS...]", velinor::cli::runScript},
    {"info", "info CHEMINS... [--sort datecode|timecode|duree|alpha|modify|taille] [--json]",
     velinor::cli::RunInfo},
    {"scenes", "scenes FICHIER [--json]", WithCommonOptions<velinor::cli::RunScenes, true>},
    {"run", "run COMMANDE [--param V] [--yes-all|--no-all|--ask] CHEMINS...", velinor::cli::RunCommand},
};

void printVerb(FILE* out, const Verb& verb) {
    std::fprintf(out, "  %s%s\n", verb.usage,
                 verb.run ? " [--set NOM=VALEUR]... [--preferences]" : " [settings]");
}

int usage(FILE* out) {
    std::fprintf(out, "Utilisation : velinor-cli VERBE [OPTIONS] [--] [FICHIERS...]\n");
    for (const auto& verb : kVerbs) printVerb(out, verb);
    std::fprintf(out, "%s%s", velinor::cli::kCommonOptionsHelp, velinor::cli::kProgramOptionsHelp);
    return out == stdout ? 0 : 2;
}

// "velinor-cli VERBE --help": the verb's line and the options every verb takes.
int verbUsage(const Verb& verb) {
    std::printf("Utilisation :\n");
    printVerb(stdout, verb);
    std::printf("%s", velinor::cli::kCommonOptionsHelp);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int version() {
    std::printf("velinor-cli (%s) %s\n%s", velinor::product::kName, velinor::product::kVersion,
                velinor::product::kLicenceNotice);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

bool asksForHelp(const velinor::cli::Args& args) {
    const auto end = std::find(args.begin(), args.end(), velinor::cli::kEndOfOptions);
    return std::find(args.begin(), end, "--help") != end;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(stderr);
    const std::string name = argv[1];
    if (name == "--help" || name == "-h") return usage(stdout);
    if (name == "--version") return version();
    velinor::cli::Args args(argv + 2, argv + argc);
    for (const auto& verb : kVerbs) {
        if (name != verb.name) continue;
        if (verb.run && asksForHelp(args)) return verbUsage(verb);
        if (!verb.run) {
            // "help settings": every action of the catalogue, with the common options applied.
            if (!args.empty() && args[0] == "settings") {
                args.erase(args.begin());
                velinor::cli::CommonOptions common;
                if (!velinor::cli::TakeCommonOptions(args, common, "")) return 2;
                return velinor::cli::PrintSettings(common);
            }
            return usage(stdout);
        }
        try {
            return verb.run(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", velinor::ExceptionText(e).c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "Verbe inconnu : %s\n", name.c_str());
    return usage(stderr);
}
