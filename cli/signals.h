// SIGINT, SIGTERM and SIGHUP end a run of the command cleanly: the handler only records the
// request (host/source/stop_request.h), running conversions are cancelled through their progress hook
// and abandon their outputs, a batch schedules nothing more and writes the records and summary of
// what finished, and the command exits with 128 + the signal's number. Temporary files are
// nameless or removed by the code that made them, so nothing is left behind.
//
// A second of these signals, while the first is being acted on, ends the process at once as the
// signal's default would: the way out of anything that does not give up on the first.
#pragma once

#include <csignal>
#include <string>

#include "host/source/progress.h"

namespace mwp1::cli {

// Installs the handlers, without SA_RESTART: a read that blocks on a pipe or a terminal returns
// EINTR, and gives up.
void CatchStopSignals();

// The signal that asked the run to stop; 0 when none did.
int StopSignal();

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
std::string SignalName(int signalNumber);

// The progress hook that cancels a conversion once a stop is asked for.
host::ProgressHook StopOnSignal();

// Keeps the stop signals from this thread while it lives, so that a record or a line it writes
// is written whole (a write interrupted by a signal could otherwise stop half-way); a signal
// that comes meanwhile is taken when it ends.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld &) = delete;
    StopSignalsHeld &operator=(const StopSignalsHeld &) = delete;

private:
    sigset_t previous_;
};

}  // namespace mwp1::cli
