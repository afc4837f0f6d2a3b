// The body of the fuzz target: one input drives whole host conversations with the filter and
// checks, as it goes, everything a host relies on. Shared by the libFuzzer entry point
// (filter_fuzzer.cpp) and by the replay driver (replay_main.cpp), which runs the kept findings
// and the seed corpus as an ordinary test with any compiler.
//
// Input layout: a control block of kControlSize bytes, then (in hostile-checkpoint mode) a
// checkpoint block of kStateBlockSize bytes, then the document bytes. A short input is padded
// with zeros. The control bytes decide:
//   [0] mode bits: kModeHostileBlock, kModeRefuseAllocation (allocation index in bits 3..4),
//       kModeOpenBeforeResume, kModeTabAlias, kModeNoSectionRoutines
//   [1] read-buffer size in KB of the first instance, 1 + value % 64 (option 111)
//   [2] host file faults, one bit each (see Fault* below)
//   [3] short reads: at most 1 + value bytes per host read
//   [4] failed reads: the read with this index fails; with bit 7 set, every read from index
//       (value & 0x7F) on fails
//   [5] moved position: after each read the host's position is moved to value * 8
//   [6],[7] stop mask: paragraph break n is answered "stop" when bit n % 16 is set
//   [8] fresh-instance mask: after stop n the host resumes in a fresh instance when bit n % 8
//       is set (only where the reader stands in the main text)
//   [9] same-instance mask: otherwise it checkpoints and restores in the same instance when
//       bit n % 8 is set
//   [10] read-buffer size of each fresh instance, varied from this seed
//   [11] the "go on" answer of the break routine: 0, 2 or -1, and the routine-table version
//
// Violations are reported on standard error and end the process with abort(), which libFuzzer
// records as a finding and ctest as a failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mwp1::fuzz {

constexpr size_t kControlSize = 12;
constexpr size_t kStateBlockSize = 172;

constexpr uint8_t kModeHostileBlock = 0x01;
constexpr uint8_t kModeRefuseAllocation = 0x02;
constexpr uint8_t kModeOpenBeforeResume = 0x20;
constexpr uint8_t kModeTabAlias = 0x40;
constexpr uint8_t kModeNoSectionRoutines = 0x80;

constexpr uint8_t kFault64Bit = 0x01;
constexpr uint8_t kFaultAlternatingQuery = 0x02;
constexpr uint8_t kFaultShortReads = 0x04;
constexpr uint8_t kFaultFailedReads = 0x08;
constexpr uint8_t kFaultRefusedSeeks = 0x10;
constexpr uint8_t kFaultMovedPosition = 0x20;
constexpr uint8_t kFaultOverReportedCount = 0x40;
constexpr uint8_t kFaultWrongTell = 0x80;
// Faults after which the filter may see other bytes than the document's: a failed read, a
// refused seek, a count larger than what was delivered, and a tell that lies (the lie can
// happen to name the position the filter wants, which then reads from where the host really
// stands). The others (64-bit operations, a query that changes its answer, short reads, a
// position moved between fills) must not change a single call: the filter asks where the host
// stands and seeks before every read.
constexpr uint8_t kFaultsThatChangeTheData =
    kFaultFailedReads | kFaultRefusedSeeks | kFaultOverReportedCount | kFaultWrongTell;

// Runs one input; returns normally when every invariant held.
void RunOneInput(const uint8_t *data, size_t size);

}  // namespace mwp1::fuzz
