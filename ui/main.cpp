// orvtamo: the analysis window.
//
//   orvtamo [--database FILE]
//
// Without --database the host program's registry (in the Wine prefix of
// $WINEPREFIX, or ~/.wine) names the database.  --help and --version answer
// without opening a window; an unknown option is exit 2, one line with the usage.
// The window's diagnostic lines go to standard output: when they could not
// all be written there (a full disk, a broken pipe), the program says so in
// one line at its end and exits 1.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>

#include <QApplication>

#include "app/exit_status.h"
#include "app/standard_output.h"
#include "model/program.h"
#include "ui/analyser_app.h"
#include "ui/resources.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
    CLI::App cli{"The analysis window of OrvTamo: study reports from the host program's database.",
                 model::kProgramName};
    std::optional<std::string> database;
    cli.add_option("--database", database,
                   "the host database (SQLite 2 or 3); default: the path in the host's registry "
                   "($WINEPREFIX/user.reg, or ~/.wine/user.reg)")
        ->option_text("FILE");
    cli.set_version_flag("--version", std::string(model::kProgramName) + " " + ui::kVersion);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        const int status = cli.exit(e);
        return app::finishStandardOutput(model::kProgramName) ? status : app::kFailure;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s (usage: %s [--database FILE] [--help] [--version])\n",
                     model::kProgramName, e.what(), model::kProgramName);
        return app::kUsage;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(model::kProgramName));
    QApplication::setApplicationVersion(QString::fromUtf8(ui::kVersion));
    QApplication::setDesktopFileName(QString::fromUtf8(model::kProgramName));
    ui::InstallQtTranslations(application);
    ui::CAnalyserApp app;
    const app::ExitStatus status = app.InitInstance(database);
    return app::finishStandardOutput(model::kProgramName) ? status : app::kFailure;
}
