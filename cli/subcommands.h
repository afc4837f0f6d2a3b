// Every subcommand: its name, its line in mwp1 --help, its own help text, its options and what
// it runs. A new subcommand is one entry in Subcommands().
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/settings.h"

namespace CLI {
class App;
}  // namespace CLI

namespace mwp1::cli {

struct Subcommand {
    std::string name;
    std::string summary;
    std::string help;
    std::function<void(CLI::App &, Settings &)> addOptions;
    std::function<int(const Settings &)> run;
};

std::vector<Subcommand> Subcommands();

// The option --filter, as every subcommand and the command itself take it.
void AddFilterOption(CLI::App &cmd, Settings &s, const char *help);

}  // namespace mwp1::cli
