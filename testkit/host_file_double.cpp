/*
 * Answers the filter's file calls from a byte vector, so that a test decides what each call
 * delivers. The constructor puts the static functions into the ops table; each turns the HostFile
 * pointer back into the double and logs the call before it answers. Reads, seeks and tells share
 * one position.
 */
#include "testkit/host_file_double.h"

#include <algorithm>
#include <cstring>

namespace mwp1::test {
namespace {

HostFileDouble &Self(HostFile *f) { return *reinterpret_cast<HostFileDouble *>(f); }

void Log(HostFileDouble &self, std::string entry) {
    if (self.logging) self.log.push_back(std::move(entry));
}

int32_t MWP1_CDECL Unexpected(HostFile *f) {
    Log(Self(f), "unexpected-entry");
    return 1;
}

int32_t MWP1_CDECL Read(HostFile *f, void *buffer, uint32_t count, uint32_t *delivered) {
    HostFileDouble &self = Self(f);
    Log(self, "read(" + std::to_string(count) + ")");
    // The index goes up before the failure check, so a failed read uses one up too: with
    // failingReads {1} the second call fails and the third succeeds.
    const int index = self.reads++;
    if (self.failingReads.count(index) != 0) {
        *delivered = 12345;  // garbage the filter must drop
        return 1;
    }
    // A seek may leave the position past the end, where the unsigned subtraction would wrap to a
    // huge count. 10 bytes at position 12 give 0.
    uint64_t available = self.position < self.data.size() ? self.data.size() - self.position : 0;
    const auto n = static_cast<uint32_t>(std::min<uint64_t>({available, count, self.maxDelivery}));
    if (n != 0) std::memcpy(buffer, self.data.data() + self.position, n);
    self.position += n;
    *delivered = n;
    // Overrides the advance made above; a failed read has already returned and moves nothing.
    if (self.moveBetweenReadsTo != UINT64_MAX) self.position = self.moveBetweenReadsTo;
    return 0;
}

// The origin is only logged: the position counts from the start of the data whatever it says.
int32_t MWP1_CDECL Seek(HostFile *f, uint32_t origin, uint32_t position) {
    HostFileDouble &self = Self(f);
    Log(self, "seek(" + std::to_string(origin) + "," + std::to_string(position) + ")");
    if (self.refuseSeeks) return 1;
    self.position = position;
    return 0;
}

int32_t MWP1_CDECL Tell(HostFile *f, uint32_t *position) {
    HostFileDouble &self = Self(f);
    Log(self, "tell");
    *position = static_cast<uint32_t>(self.position);
    return 0;
}

int32_t MWP1_CDECL Query(HostFile *f, uint32_t code, uint32_t argument) {
    HostFileDouble &self = Self(f);
    Log(self, "query(" + std::to_string(code) + "," + std::to_string(argument) + ")");
    return self.use64 ? 0 : 1;
}

int32_t MWP1_CDECL Seek64(HostFile *f, uint32_t origin, uint32_t low, uint32_t high) {
    HostFileDouble &self = Self(f);
    const uint64_t position = (uint64_t{high} << 32) | low;
    Log(self, "seek64(" + std::to_string(origin) + "," + std::to_string(position) + ")");
    if (self.refuseSeeks) return 1;
    self.position = position;
    return 0;
}

int32_t MWP1_CDECL Tell64(HostFile *f, uint64_t *position) {
    HostFileDouble &self = Self(f);
    Log(self, "tell64");
    *position = self.position;
    return 0;
}

}  // namespace

HostFileDouble::HostFileDouble(std::vector<uint8_t> bytes) : data(std::move(bytes)) {
    ops.reserved1 = Unexpected;
    ops.read = Read;
    ops.reserved3 = Unexpected;
    ops.seek = Seek;
    ops.tell = Tell;
    ops.query = Query;
    ops.reserved7 = Unexpected;
    ops.seek64 = Seek64;
    ops.tell64 = Tell64;
}

}  // namespace mwp1::test
