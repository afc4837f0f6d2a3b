// The only callers of the host's file object: one thin wrapper per HostFile entry.
//
// Keeping every host call here gives tests one place to see and fault-inject the conversation
// with the file, and keeps the cast-free calls of the table in one spot.
#pragma once

#include "mwp1/filter_abi.h"

namespace mwp1 {

inline int32_t HostRead(HostFile *file, void *buffer, uint32_t count, uint32_t *delivered) {
    return file->read(file, buffer, count, delivered);
}
inline int32_t HostSeek(HostFile *file, uint32_t position) {
    return file->seek(file, 0, position);  // origin 0: from the start of the file
}
inline int32_t HostTell(HostFile *file, uint32_t *position) { return file->tell(file, position); }
inline int32_t HostQuery(HostFile *file, uint32_t code, uint32_t argument) {
    return file->query(file, code, argument);
}
inline int32_t HostSeek64(HostFile *file, uint64_t position) {
    return file->seek64(file, 0, static_cast<uint32_t>(position),
                        static_cast<uint32_t>(position >> 32));
}
inline int32_t HostTell64(HostFile *file, uint64_t *position) {
    return file->tell64(file, position);
}

}  // namespace mwp1
