// The routine table the filter calls (HostFile, nine entries) bound to a C++ object. Each entry
// the filter calls lands in a virtual member of the object the table belongs to, so a file object
// writes its entries as ordinary members and hands the filter hostFile().
#pragma once

#include <cstdint>

#include "mwp1/filter_abi.h"

namespace mwp1::host {

class HostFileTable {
public:
    virtual ~HostFileTable() = default;
    HostFileTable(const HostFileTable &) = delete;
    HostFileTable &operator=(const HostFileTable &) = delete;

    // The table to give VwLocalUp. Valid as long as this object.
    HostFile *hostFile() { return &shim_.file; }

protected:
    HostFileTable();

    // The reserved entries, by their place in the table (1, 3 or 7): failed unless overridden.
    enum class Reserved { k1, k3, k7 };

    virtual int32_t FileRead(void *buffer, uint32_t count, uint32_t *delivered) = 0;
    virtual int32_t FileSeek(uint32_t origin, uint32_t position) = 0;
    virtual int32_t FileTell(uint32_t *position) = 0;
    virtual int32_t FileQuery(uint32_t code, uint32_t argument) = 0;
    virtual int32_t FileSeek64(uint32_t origin, uint32_t low, uint32_t high) = 0;
    virtual int32_t FileTell64(uint64_t *position) = 0;
    virtual int32_t FileReserved(Reserved) { return 1; }

private:
    struct Shim {
        HostFile file;  // first, so the filter's HostFile* is the Shim's address
        HostFileTable *owner;
    };
    static HostFileTable &Of(HostFile *self) { return *reinterpret_cast<Shim *>(self)->owner; }
    static int32_t MWP1_CDECL Read(HostFile *, void *, uint32_t, uint32_t *);
    static int32_t MWP1_CDECL Seek(HostFile *, uint32_t, uint32_t);
    static int32_t MWP1_CDECL Tell(HostFile *, uint32_t *);
    static int32_t MWP1_CDECL Query(HostFile *, uint32_t, uint32_t);
    static int32_t MWP1_CDECL Seek64(HostFile *, uint32_t, uint32_t, uint32_t);
    static int32_t MWP1_CDECL Tell64(HostFile *, uint64_t *);
    static int32_t MWP1_CDECL Reserved1(HostFile *);
    static int32_t MWP1_CDECL Reserved3(HostFile *);
    static int32_t MWP1_CDECL Reserved7(HostFile *);
    Shim shim_;
};

}  // namespace mwp1::host
