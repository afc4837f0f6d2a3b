// A request that the whole process stop its work as soon as it can, made from a signal handler
// or from any thread. Loops that can block or run long look at it: a read of a pipe that a
// signal interrupts gives up instead of waiting again, and the command's conversions are
// cancelled through their progress callback (host/source/progress.h).
#pragma once

namespace mwp1::host {

// Async-signal-safe. The first request's signal number is kept (0 when none was given).
void RequestStop(int signalNumber);

bool StopRequested();

// The signal that asked first; 0 when no request was made, or none named a signal.
int StopSignal();

}  // namespace mwp1::host
