#include "cli/signals.h"

#include <pthread.h>

#include <atomic>

#include "host/source/stop_request.h"

namespace mwp1::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> stopping{false};

// Async-signal-safe throughout: an atomic exchange, an atomic store, and for a second signal
// sigaction and raise.
void OnStopSignal(int signalNumber) {
    if (stopping.exchange(true)) {
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        sigaction(signalNumber, &byDefault, nullptr);
        raise(signalNumber);
        return;
    }
    host::RequestStop(signalNumber);
}

bool KeepConverting(const host::ConvertProgress &, void *) { return !host::StopRequested(); }

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: blocking reads return EINTR
    for (int s : kStopSignals) {
        struct sigaction before;
        // A signal ignored when the command was started (nohup, a shell's background job) stays
        // ignored, as the caller wanted.
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

int StopSignal() { return host::StopSignal(); }

std::string SignalName(int signalNumber) {
    switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signalNumber);
    }
}

host::ProgressHook StopOnSignal() { return host::ProgressHook{&KeepConverting, nullptr}; }

StopSignalsHeld::StopSignalsHeld() {
    const sigset_t set = StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace mwp1::cli
