// What the command line asked for: one Settings filled by the subcommands' options, and read by
// whichever subcommand runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/output_file.h"
#include "cli/passwords.h"
#include "host/render/odt_writer.h"

namespace mwp1::cli {

struct Settings {
    std::vector<std::string> files;
    std::string output;
    unsigned jobs = 1;
    uint32_t bufferKb = 0;
    bool stopAtBreaks = false;
    bool force = false;
    bool use32BitFile = false;
    bool json = false;
    bool allowSpecial = false;                    // read pipes, sockets and devices named as FILE
    int deflateLevel = host::kOdtDeflateDefault;  // odt's --compression
    std::string filterPath;
    // How outputs are written (cli/output_file.h).
    bool sync = false;
    bool overwrite = false;
    std::string maxOutput;  // --max-output SIZE; "" the default
    OutputPolicy policy() const {
        OutputPolicy p;
        p.sync = sync;
        p.overwrite = overwrite;
        return p;
    }
    // A batch (cli/batch.h).
    std::vector<std::string> roots, lists;
    bool nulSeparated = false;
    bool followLinks = false;
    std::string report;
    bool batch() const { return !roots.empty() || !lists.empty() || !report.empty(); }
    PasswordOptions password;
};

}  // namespace mwp1::cli
