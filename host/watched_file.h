// A HostFile laid over another, through which a conversion can be cancelled while the filter
// reads: before each read it asks the progress hook (host/progress.h), and once the hook has
// answered stop every read fails, so that the filter meets the end of its data at once and its
// read returns. Every other entry is passed through unchanged.
#pragma once

#include <cstdint>

#include "host/progress.h"
#include "mwp1/filter_abi.h"

namespace mwp1::host {

class WatchedFile {
public:
    WatchedFile(HostFile *inner, uint64_t size, const ProgressHook &hook);
    WatchedFile(const WatchedFile &) = delete;
    WatchedFile &operator=(const WatchedFile &) = delete;

    // The table to give VwLocalUp. Valid as long as this object.
    HostFile *hostFile() { return &shim_.file; }

    // Asks the hook how things stand; false, from then on, once it has answered stop.
    bool KeepGoing();
    bool cancelled() const { return cancelled_; }

private:
    struct Shim {
        HostFile file;  // first, so the filter's HostFile* is the Shim's address
        WatchedFile *owner;
    };
    static WatchedFile &Of(HostFile *self) { return *reinterpret_cast<Shim *>(self)->owner; }
    static int32_t MWP1_CDECL Read(HostFile *, void *, uint32_t, uint32_t *);
    static int32_t MWP1_CDECL Seek(HostFile *, uint32_t, uint32_t);
    static int32_t MWP1_CDECL Tell(HostFile *, uint32_t *);
    static int32_t MWP1_CDECL Query(HostFile *, uint32_t, uint32_t);
    static int32_t MWP1_CDECL Seek64(HostFile *, uint32_t, uint32_t, uint32_t);
    static int32_t MWP1_CDECL Tell64(HostFile *, uint64_t *);
    static int32_t MWP1_CDECL Reserved1(HostFile *);
    static int32_t MWP1_CDECL Reserved3(HostFile *);
    static int32_t MWP1_CDECL Reserved7(HostFile *);

    HostFile *inner_;
    ProgressHook hook_;
    ConvertProgress progress_;
    bool cancelled_ = false;
    Shim shim_;
};

}  // namespace mwp1::host
