// How far a conversion has come, and the caller's way of cancelling it: a progress callback
// that answers false ends the conversion early, as "interrupted". The command's callback
// answers false once a signal asked the process to stop (cli/signals.h); a program that embeds
// the host can pass its own.
#pragma once

#include <cstdint>

namespace mwp1::host {

struct ConvertProgress {
    enum class Stage {
        kReading,  // the filter is reading the document
        kWriting,  // the document is read; the output is being made (a package deflated)
    };
    Stage stage = Stage::kReading;
    uint64_t bytesRead = 0;  // bytes the filter has had from the file (a read resumed from a
                             // checkpoint takes some again); the size once the reading is over
    uint64_t size = 0;       // the file's size
};

// Called often (before each read of the file, at each paragraph break, while a package is
// deflated), on the thread of the conversion: keep it cheap. False cancels the conversion.
using ProgressCallback = bool (*)(const ConvertProgress &progress, void *user);

struct ProgressHook {
    ProgressCallback callback = nullptr;  // none: the conversion always goes on
    void *user = nullptr;
    bool KeepGoing(const ConvertProgress &progress) const {
        return callback == nullptr || callback(progress, user);
    }
};

}  // namespace mwp1::host
