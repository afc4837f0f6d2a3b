// A HostFile laid over another, through which a conversion can be cancelled while the filter
// reads: before each read it asks the progress hook (host/source/progress.h), and once the hook has
// answered stop every read fails, so that the filter meets the end of its data at once and its
// read returns. Every other entry is passed through unchanged.
#pragma once

#include <cstdint>

#include "host/source/host_file_table.h"
#include "host/source/progress.h"
#include "mwp1/filter_abi.h"

namespace mwp1::host {

class WatchedFile : public HostFileTable {
public:
    WatchedFile(HostFile *inner, uint64_t size, const ProgressHook &hook);

    // Asks the hook how things stand; false, from then on, once it has answered stop.
    bool KeepGoing();
    bool cancelled() const { return cancelled_; }

private:
    int32_t FileRead(void *buffer, uint32_t count, uint32_t *delivered) override;
    int32_t FileSeek(uint32_t origin, uint32_t position) override;
    int32_t FileTell(uint32_t *position) override;
    int32_t FileQuery(uint32_t code, uint32_t argument) override;
    int32_t FileSeek64(uint32_t origin, uint32_t low, uint32_t high) override;
    int32_t FileTell64(uint64_t *position) override;
    int32_t FileReserved(Reserved entry) override;

    HostFile *inner_;
    ProgressHook hook_;
    ConvertProgress progress_;
    bool cancelled_ = false;
};

}  // namespace mwp1::host
