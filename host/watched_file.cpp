/*
 * Fills a routine table with static entries that recover their WatchedFile from the owner pointer
 * stored behind the table, then call the inner file with its own pointer as self. Read and
 * KeepGoing share the progress record and the cancelled flag; the other entries touch neither.
 * Only a pointer to the inner file is kept, so that file must outlive this object.
 */
#include "host/watched_file.h"

namespace mwp1::host {

WatchedFile::WatchedFile(HostFile *inner, uint64_t size, const ProgressHook &hook)
    : inner_(inner), hook_(hook) {
    progress_.size = size;
    shim_.file.reserved1 = &Reserved1;
    shim_.file.read = &Read;
    shim_.file.reserved3 = &Reserved3;
    shim_.file.seek = &Seek;
    shim_.file.tell = &Tell;
    shim_.file.query = &Query;
    shim_.file.reserved7 = &Reserved7;
    shim_.file.seek64 = &Seek64;
    shim_.file.tell64 = &Tell64;
    shim_.owner = this;
}

bool WatchedFile::KeepGoing() {
    // The flag is tested first, so a hook that has answered stop is not asked again and cannot
    // revive the conversion.
    if (!cancelled_ && !hook_.KeepGoing(progress_)) cancelled_ = true;
    return !cancelled_;
}

int32_t MWP1_CDECL WatchedFile::Read(HostFile *self, void *buffer, uint32_t count,
                                     uint32_t *delivered) {
    WatchedFile &f = Of(self);
    if (!f.KeepGoing()) {
        *delivered = 0;
        return 1;  // a failed read: the end of the data for the filter
    }
    const int32_t result = f.inner_->read(f.inner_, buffer, count, delivered);
    // Counts bytes delivered, not the position: reading 100 bytes, seeking back and reading them
    // again gives 200, so the total can pass the size.
    if (result == 0) f.progress_.bytesRead += *delivered;
    return result;
}

int32_t MWP1_CDECL WatchedFile::Seek(HostFile *self, uint32_t origin, uint32_t position) {
    HostFile *inner = Of(self).inner_;
    return inner->seek(inner, origin, position);
}

int32_t MWP1_CDECL WatchedFile::Tell(HostFile *self, uint32_t *position) {
    HostFile *inner = Of(self).inner_;
    return inner->tell(inner, position);
}

// The inner file's answer picks the 32-bit or 64-bit seek and tell, and both pairs lead to that
// same file.
int32_t MWP1_CDECL WatchedFile::Query(HostFile *self, uint32_t code, uint32_t argument) {
    HostFile *inner = Of(self).inner_;
    return inner->query(inner, code, argument);
}

int32_t MWP1_CDECL WatchedFile::Seek64(HostFile *self, uint32_t origin, uint32_t low,
                                       uint32_t high) {
    HostFile *inner = Of(self).inner_;
    return inner->seek64(inner, origin, low, high);
}

int32_t MWP1_CDECL WatchedFile::Tell64(HostFile *self, uint64_t *position) {
    HostFile *inner = Of(self).inner_;
    return inner->tell64(inner, position);
}

int32_t MWP1_CDECL WatchedFile::Reserved1(HostFile *self) {
    HostFile *inner = Of(self).inner_;
    return inner->reserved1(inner);
}

int32_t MWP1_CDECL WatchedFile::Reserved3(HostFile *self) {
    HostFile *inner = Of(self).inner_;
    return inner->reserved3(inner);
}

int32_t MWP1_CDECL WatchedFile::Reserved7(HostFile *self) {
    HostFile *inner = Of(self).inner_;
    return inner->reserved7(inner);
}

}  // namespace mwp1::host
