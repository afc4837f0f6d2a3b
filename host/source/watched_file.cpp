/*
 * Forwards a table of file calls to the inner HostFile, with a check before each read. KeepGoing
 * shows the hook the progress so far and latches its first refusal in cancelled_, after which
 * FileRead fails without touching the inner file. Seeks, tells and queries are still forwarded
 * after a cancel.
 */
#include "host/source/watched_file.h"

namespace mwp1::host {

WatchedFile::WatchedFile(HostFile *inner, uint64_t size, const ProgressHook &hook)
    : inner_(inner), hook_(hook) {
    progress_.size = size;
}

bool WatchedFile::KeepGoing() {
    // Once cancelled_ is set the hook is not called again, so a later change of mind has no
    // effect.
    if (!cancelled_ && !hook_.KeepGoing(progress_)) cancelled_ = true;
    return !cancelled_;
}

int32_t WatchedFile::FileRead(void *buffer, uint32_t count, uint32_t *delivered) {
    if (!KeepGoing()) {
        *delivered = 0;
        return 1;  // a failed read: the end of the data for the filter
    }
    const int32_t result = inner_->read(inner_, buffer, count, delivered);
    // Counts bytes delivered, not the position reached: a range read twice counts twice, so
    // bytesRead can pass size.
    if (result == 0) progress_.bytesRead += *delivered;
    return result;
}

int32_t WatchedFile::FileSeek(uint32_t origin, uint32_t position) {
    return inner_->seek(inner_, origin, position);
}

int32_t WatchedFile::FileTell(uint32_t *position) { return inner_->tell(inner_, position); }

int32_t WatchedFile::FileQuery(uint32_t code, uint32_t argument) {
    return inner_->query(inner_, code, argument);
}

int32_t WatchedFile::FileSeek64(uint32_t origin, uint32_t low, uint32_t high) {
    return inner_->seek64(inner_, origin, low, high);
}

int32_t WatchedFile::FileTell64(uint64_t *position) { return inner_->tell64(inner_, position); }

int32_t WatchedFile::FileReserved(Reserved entry) {
    switch (entry) {
    case Reserved::k1: return inner_->reserved1(inner_);
    case Reserved::k3: return inner_->reserved3(inner_);
    case Reserved::k7: return inner_->reserved7(inner_);
    }
    return 1;
}

}  // namespace mwp1::host
