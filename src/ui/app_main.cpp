// velinor: the desktop program. Creates the command set (list, engine, command modules and the
// catalogue), then the main window on top of it, and runs the event loop.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "actions/mv_switch.h"
#include "app/command_set.h"
#include "platform/event_loop_dispatcher.h"
#include "platform/product.h"
#include "ui/kit/application.h"
#include "ui/kit/qt_dispatcher.h"
#include "ui/window/main_window.h"

namespace {

// "velinor --help": the program's options and every switch of its actions. Runs before any
// window exists, so it works without a display.
int PrintHelp() {
    velinor::EventLoopDispatcher ui;
    velinor::TCommandSet set(ui, [&ui](const std::function<bool()>& done) { ui.RunUntil(done); });
    velinor::TMvSwitch switches;
    for (velinor::TMvActionList* list : set.ActionLists()) list->SetSwitch(&switches);
    std::printf(
        "Utilisation : velinor [OPTIONS] [SWITCHES] [--] [CHEMINS...]\n"
        "Ouvre la fenêtre de Velinor avec les fichiers, dossiers, masques et listes de lecture\n"
        "donnés, puis applique les switches dans l'ordre.\n\n"
        "Options :\n"
        "  --help      affiche cette aide, sans ouvrir de fenêtre\n"
        "  --version   affiche la version, sans ouvrir de fenêtre\n"
        "  --          la fin des options et des switches : ce qui suit est un chemin\n\n"
        "Switches (NOM sans distinction de casse) :\n"
        "  +NOM        coche l'action NOM\n"
        "  -NOM        la décoche\n"
        "  /NOM        l'inverse, ou exécute la commande NOM\n"
        "  /NOM=VALEUR donne la valeur VALEUR au réglage NOM\n"
        "  /quit       ferme la fenêtre après les autres switches\n\n");
    for (const auto& [syntax, about] : switches.Help())
        std::printf("  %-28s %s\n", syntax.c_str(), about.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int PrintVersion() {
    std::printf("velinor (%s) %s\n%s", velinor::product::kName, velinor::product::kVersion,
                velinor::product::kLicenceNotice);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") break;
        if (argument == "--help" || argument == "-h") return PrintHelp();
        if (argument == "--version") return PrintVersion();
    }
    QApplication app(argc, argv);
    velinor::ConfigureApplication(app);
    // The desktop entry and the icon installed with the program carry this name; the desktop
    // matches the window to them by it.
    QApplication::setDesktopFileName("fr.morvane.Velinor");
    QApplication::setWindowIcon(QIcon::fromTheme("fr.morvane.Velinor"));
    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments().mid(1))
        arguments.push_back(argument.toStdString());

    velinor::QtUiDispatcher ui;
    velinor::TCommandSet set(
        ui, [](const std::function<bool()>& done) { velinor::QtUiDispatcher::PumpUntil(done); });
    // The window opens each finished scene document with the desktop's program for its type.
    set.SceneExports.Settings.OuvrirDocument = true;
    velinor::TUIForm window(set, velinor::PreferencesPaths::ForThisProcess(), std::move(arguments));
    window.show();
    window.activateWindow();
    return QApplication::exec();
}
