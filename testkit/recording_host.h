// A host that records every output-routine call as one readable line, e.g. "OutChar(0x41)" or
// "OutFormat(13,720,0,720)", and drives a filter instance through the routine table.
//
// Leaves out: rendering. Assumes one thread. Every call's user words are checked against the
// ones the host set; a mismatch is recorded as a call "BadUserWords", which no test expects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mwp1/filter_abi.h"
#include "testkit/host_file_double.h"

namespace mwp1::test {

// The filter's entries, as a host finds them: through VwGetRtns.
struct FilterTable {
    VwProc entries[VW_RTN_COUNT] = {};
    FilterTable();
    template <typename Fn>
    Fn at(int position) const {
        return reinterpret_cast<Fn>(entries[position - 1]);
    }
};

class RecordingHost {
public:
    RecordingHost();
    RecordingHost(const RecordingHost &) = delete;
    RecordingHost &operator=(const RecordingHost &) = delete;

    // Registers all fifteen routines on an instance (after VwLocalUp) and sets the user words.
    void Attach(const FilterTable &table, FilterProc *instance);

    // The status the break routine answers for the n-th paragraph break (0-based, counted over
    // the host's whole life). Default: always 0, go on.
    std::function<int16_t(int breakIndex)> breakStatus;

    std::vector<std::string> calls;
    int paragraphBreaks = 0;

    void Record(std::string call) { calls.push_back(std::move(call)); }
    VwUser word1() const { return reinterpret_cast<VwUser>(this); }
    static constexpr VwUser kWord2 = 0x5EED;
};

// One document, bound and opened the way a host does it.
class Session {
public:
    explicit Session(std::vector<uint8_t> document);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // VwStreamOpen + VwStreamSection; the calls they make are dropped unless keepOpenCalls.
    void Open(bool keepOpenCalls = false);
    int16_t Read();                                             // one VwStreamRead
    std::vector<std::string> ReadToEnd(int maxCalls = 100000);  // until -1; all calls made
    std::vector<uint8_t> Checkpoint();                          // VwStreamTell + VwGetData
    int16_t Resume(const std::vector<uint8_t> &block);          // VwSetData + VwStreamSeek

    FilterTable table;
    HostFileDouble file;
    RecordingHost host;
    FilterProc *instance = nullptr;
    BufferedInput *input = nullptr;
    HostFileInfo info{};
};

// Reads a document one-shot, and again stopping at every break with a checkpoint, resuming each
// time in a fresh instance; returns both call sequences with the replays that open each read
// dropped, so the two can be compared.
struct StopResumeComparison {
    std::vector<std::string> oneShot;
    std::vector<std::string> resumed;
    int stops = 0;
};
StopResumeComparison ReadOneShotAndResumed(const std::vector<uint8_t> &document);

// What a whole document reports between the replay that opens the first read and the final
// OutBreak(2,0): "these bytes give these calls".
std::vector<std::string> CallsFor(const std::vector<uint8_t> &document);

// The calls of the state replay that opens a read with the default state after an open.
std::vector<std::string> DefaultReplay();

}  // namespace mwp1::test
