// The command line parsed and the subcommand it names run.
#pragma once

namespace mwp1::cli {

// The exit status: the subcommand's, 2 for bad usage, 128 + N when signal N stopped the run.
int RunCommandLine(int argc, char **argv);

}  // namespace mwp1::cli
