#include "cli/suggestions.h"

#include <algorithm>

namespace mwp1::cli {

size_t EditDistance(const std::string &a, const std::string &b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::string Suggestion(const std::string &word, const std::vector<std::string> &subcommands) {
    const std::string *best = nullptr;
    size_t bestDistance = 3;  // suggest nothing further than two edits away
    for (const std::string &name : subcommands) {
        const bool prefix = word.size() >= 2 && name.rfind(word, 0) == 0;
        const size_t distance = prefix ? 1 : EditDistance(word, name);
        if (distance < bestDistance && distance < name.size()) {
            best = &name;
            bestDistance = distance;
        }
    }
    return best ? " (did you mean " + *best + "?)" : "";
}

std::string FaultBeforeSubcommand(int argc, char **argv,
                                  const std::vector<std::string> &subcommands) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--filter") {
            ++i;
            continue;
        }
        if (word.rfind("--filter=", 0) == 0) continue;
        if (word == "-h" || word == "--help" || word == "--version") return "";
        if (std::find(subcommands.begin(), subcommands.end(), word) != subcommands.end()) {
            return "";
        }
        if (word.size() > 1 && word[0] == '-') {
            return "unknown option " + word +
                   " (before the subcommand only --filter, --help and --version are known)";
        }
        return "unknown subcommand " + word + Suggestion(word, subcommands);
    }
    return "";
}

}  // namespace mwp1::cli
