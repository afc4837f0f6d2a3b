/*
 * Fills the filter's table with static functions that pass each call, arguments and result
 * unchanged, to a virtual member of the owning C++ object. Of() finds that object by taking the
 * HostFile pointer as the address of the Shim around it and following owner.
 */
#include "host/source/host_file_table.h"

namespace mwp1::host {

HostFileTable::HostFileTable() {
    shim_.file.reserved1 = &Reserved1;
    shim_.file.read = &Read;
    shim_.file.reserved3 = &Reserved3;
    shim_.file.seek = &Seek;
    shim_.file.tell = &Tell;
    shim_.file.query = &Query;
    shim_.file.reserved7 = &Reserved7;
    shim_.file.seek64 = &Seek64;
    shim_.file.tell64 = &Tell64;
    // The entries are plain functions without a this, so owner is their way back to the object. A
    // copied shim would still point at the first object, which is why copying is deleted.
    shim_.owner = this;
}

int32_t MWP1_CDECL HostFileTable::Read(HostFile *self, void *buffer, uint32_t count,
                                       uint32_t *delivered) {
    return Of(self).FileRead(buffer, count, delivered);
}

int32_t MWP1_CDECL HostFileTable::Seek(HostFile *self, uint32_t origin, uint32_t position) {
    return Of(self).FileSeek(origin, position);
}

int32_t MWP1_CDECL HostFileTable::Tell(HostFile *self, uint32_t *position) {
    return Of(self).FileTell(position);
}

int32_t MWP1_CDECL HostFileTable::Query(HostFile *self, uint32_t code, uint32_t argument) {
    return Of(self).FileQuery(code, argument);
}

int32_t MWP1_CDECL HostFileTable::Seek64(HostFile *self, uint32_t origin, uint32_t low,
                                         uint32_t high) {
    return Of(self).FileSeek64(origin, low, high);
}

int32_t MWP1_CDECL HostFileTable::Tell64(HostFile *self, uint64_t *position) {
    return Of(self).FileTell64(position);
}

// The three reserved entries share one virtual member, and an override tells them apart by the
// Reserved value.
int32_t MWP1_CDECL HostFileTable::Reserved1(HostFile *self) {
    return Of(self).FileReserved(Reserved::k1);
}

int32_t MWP1_CDECL HostFileTable::Reserved3(HostFile *self) {
    return Of(self).FileReserved(Reserved::k3);
}

int32_t MWP1_CDECL HostFileTable::Reserved7(HostFile *self) {
    return Of(self).FileReserved(Reserved::k7);
}

}  // namespace mwp1::host
