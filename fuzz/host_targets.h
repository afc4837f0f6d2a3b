// The host's own parsers as fuzz targets: each takes one input, runs it through one parser the
// way the mwp1 command does, and checks what every caller relies on. Shared by the libFuzzer
// entry point (host_fuzzer.cpp, one program per target) and the replay driver
// (host_replay_main.cpp), which runs the kept findings and the seeds of every target as an
// ordinary test with any compiler.
//
// The targets and their inputs:
//   macbinary  a file: its MacBinary header read as identify and the command read it
//   binhex     a file: found and decoded as BinHex 4.0, at the size limit and under it
//   apple      a file: its AppleSingle/AppleDouble entry table and data fork
//   identify   a file: the format bid, whole and as a window of a longer file
//   code_walk  [0] how the walk is driven (see kWalk*), then the document
//   locked     [0] a password length in bits 0..5 (1 to 32; else none) and kLockedStampCheck,
//              the password, then the file
//   recovery   [0],[1] the stored check value, then locked bytes (at most kRecoveryInput)
//   render     [0] renderer (value % 5: text, html, rtf, odt, trace) and kRender* bits,
//              [1] the read buffer, 1 + value % 64 KB, then the file, opened as the command
//              opens one (any wrapper unwrapped) and converted through the filter
//
// A violation is reported on standard error and ends the process with abort(), which libFuzzer
// records as a finding and ctest as a failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mwp1::fuzz {

constexpr uint8_t kWalkFilterAbandoned = 0x01;  // Finish as after the filter's OutAbort
constexpr uint8_t kWalkMargins = 0x02;          // MarginsBeforeText first
constexpr uint8_t kWalkSubdocs = 0x04;          // SubdocAt at positions through the file
constexpr uint8_t kWalkAnchors = 0x08;          // MarginsAfterNext, breaks and tab sets in turn

// The password's check value is written into the lock before it is read.
constexpr uint8_t kLockedStampCheck = 0x80;

constexpr uint8_t kRenderStopAtBreaks = 0x08;
constexpr uint8_t kRender32BitFile = 0x10;

// The solver's time grows with its input; more bytes decide nothing a fuzzer needs.
constexpr size_t kRecoveryInput = 2048;

struct HostTarget {
    const char *name;
    void (*run)(const uint8_t *data, size_t size);
};

// Every target, ended by {nullptr, nullptr}.
extern const HostTarget kHostTargets[];

// The target called `name`, or null.
const HostTarget *FindHostTarget(const char *name);

}  // namespace mwp1::fuzz
