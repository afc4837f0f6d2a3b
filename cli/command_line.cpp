/*
 * Builds the command's parser, runs the one subcommand chosen, and turns every ending into an exit
 * status. Parsing fills a single Settings object that the options are bound to, and that object is
 * then handed to the subcommand. The parser's subcommands and the Subcommand rows are matched by
 * index, so both lists must keep the same order.
 */
#include "cli/command_line.h"

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/console.h"
#include "cli/help_texts.h"
#include "cli/jobs.h"
#include "cli/settings.h"
#include "cli/signals.h"
#include "cli/subcommands.h"
#include "cli/suggestions.h"

namespace mwp1::cli {
namespace {

// CLI11's messages, with the program's name first, an unknown option named as such, and the
// help that fits.
std::string FailureMessage(const CLI::App *app, const CLI::Error &e) {
    std::string help = "mwp1 --help", message = e.what();
    // Called without arguments, get_subcommands gives the subcommands that were parsed, not all
    // that exist. With none, the general help is named.
    for (const CLI::App *sub : app->get_subcommands()) {
        help = "mwp1 " + sub->get_name() + " --help";
        if (dynamic_cast<const CLI::ExtrasError *>(&e)) {
            std::string words;
            for (const std::string &w : sub->remaining()) words += (words.empty() ? "" : " ") + w;
            // Without leftover words of its own, the subcommand keeps CLI11's message.
            if (!words.empty()) {
                message = sub->get_name() + ": unknown option " + words;
            }
        }
    }
    return "mwp1: " + message + "\nRun " + help + " for more information.\n";
}

// The command and its subcommands, their options bound to `s`; one App per subcommand in
// `commands`, in the order of `subcommands`.
void DescribeCommand(CLI::App &app, Settings &s, const std::vector<Subcommand> &subcommands,
                     std::vector<CLI::App *> &commands) {
    app.footer(OverviewHelp());
    app.set_version_flag("--version", std::string("mwp1 ") + MWP1_VERSION);
    AddFilterOption(app, s, "path of the filter library to load");
    app.require_subcommand(1);
    app.failure_message(FailureMessage);
    for (const Subcommand &sub : subcommands) {
        CLI::App *cmd = app.add_subcommand(sub.name, sub.summary);
        cmd->footer(sub.help);
        sub.addOptions(*cmd, s);
        cmd->option_defaults()->always_capture_default();
        // One push for each row, in row order: RunCommandLine uses the position here to find the
        // row to run.
        commands.push_back(cmd);
    }
}

std::vector<std::string> NamesOf(const std::vector<Subcommand> &subcommands) {
    std::vector<std::string> names;
    for (const Subcommand &sub : subcommands) names.push_back(sub.name);
    return names;
}

// The chosen subcommand run. Out of memory outside a conversion (which has its own boundary):
// a message and exit 1, never an abort.
int RunSubcommand(const Subcommand &sub, Settings &s) {
    try {
        std::string error;
        // The password is settled before the subcommand starts, so a failure here ends as bad
        // usage with nothing converted.
        if (!s.password.Resolve(s.files, &error)) {
            Complain(error);
            return kExitUsage;
        }
        CatchStopSignals();
        const int status = sub.run(s);
        // A caught signal overrides the subcommand's own status, even a successful one: SIGINT,
        // number 2, gives 130.
        if (const int signal = StopSignal()) {
            Complain("interrupted by " + SignalName(signal));
            return 128 + signal;
        }
        return status;
    } catch (const std::bad_alloc &) {
        Complain("out of memory");
        return kExitBadDocument;
    }
}

}  // namespace

int RunCommandLine(int argc, char **argv) {
    // Declared before the parser, whose options are bound to it, so it outlives them.
    Settings s;
    const std::vector<Subcommand> subcommands = Subcommands();
    CLI::App app{
        "mwp1: Mac WordPerfect 1.0 documents to text, HTML, RTF, OpenDocument and a call trace",
        "mwp1"};
    std::vector<CLI::App *> commands;
    DescribeCommand(app, s, subcommands, commands);

    // Checked ahead of the parse, so this message takes the place of whatever CLI11 would say.
    const std::string fault = FaultBeforeSubcommand(argc, argv, NamesOf(subcommands));
    if (!fault.empty()) {
        Complain(fault);
        std::cerr << "Run mwp1 --help for more information.\n";
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // exit prints the help, the version or the error. Help and version give 0; CLI11's various
        // error codes all become the one usage status.
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        // An App converts to true once it has been parsed. require_subcommand(1) lets one at most
        // through.
        if (*commands[i]) return RunSubcommand(subcommands[i], s);
    }
    return kExitUsage;
}

}  // namespace mwp1::cli
