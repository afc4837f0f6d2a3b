/*
 * Drives a filter instance and keeps each callback it makes as a line of text, so that tests
 * compare plain string lists. A Session allocates the instance, gives it the file double and
 * registers the callbacks; the user words carry the RecordingHost's address back to them. Open
 * must come before the first Read, unless Resume restores a Checkpoint instead. The comparison at
 * the end reads a document in one go and again in stops, each on a new Session.
 */
#include "testkit/recording_host.h"

#include <cstdio>
#include <cstring>

namespace mwp1::test {
namespace {

// A wrong second word is recorded as a call and does not stop the run, so it shows up as a
// difference in the compared lists.
RecordingHost &Host(VwUser word1, VwUser word2) {
    auto *host = reinterpret_cast<RecordingHost *>(word1);
    if (word2 != RecordingHost::kWord2) host->Record("BadUserWords");
    return *host;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// The wide type keeps both signs right: an unsigned 0xFFFFFFFF prints as 4294967295, a signed -1
// as -1.
std::string Args(std::initializer_list<int64_t> values) {
    std::string out;
    for (int64_t v : values) {
        if (!out.empty()) out += ",";
        out += std::to_string(v);
    }
    return out;
}

void MWP1_CDECL OnChar(uint32_t c, VwUser u1, VwUser u2) {
    Host(u1, u2).Record("OutChar(" + Hex(c) + ")");
}
void MWP1_CDECL OnSpecial(uint32_t c, VwUser u1, VwUser u2) {
    Host(u1, u2).Record("OutSpecial(" + Args({c}) + ")");
}
void MWP1_CDECL OnCharHeight(uint32_t h, VwUser u1, VwUser u2) {
    Host(u1, u2).Record("OutCharHeight(" + Args({h}) + ")");
}
// The fields are turned into text during the call, so nothing depends on how long the struct
// lives.
void MWP1_CDECL OnTabStop(const TabStopInfo *s, VwUser u1, VwUser u2) {
    Host(u1, u2).Record("OutTabStop{" + Args({s->type, s->alignChar, s->leaderChar, s->position}) +
                        "}");
}
int16_t MWP1_CDECL OnBreak(uint32_t type, uint32_t zero, VwUser u1, VwUser u2) {
    RecordingHost &host = Host(u1, u2);
    host.Record("OutBreak(" + Args({type, zero}) + ")");
    // Only paragraph breaks can stop a read; other breaks answer 0. The index counts from 0 and
    // goes up even when no breakStatus is set.
    if (type != VW_BREAK_PARAGRAPH) return 0;
    const int index = host.paragraphBreaks++;
    return host.breakStatus ? host.breakStatus(index) : 0;
}
void MWP1_CDECL OnSectionInfo(uint32_t a, uint32_t b, uint32_t c, VwUser u1, VwUser u2) {
    Host(u1, u2).Record("OutSectionInfo(" + Args({a, b, c}) + ")");
}
void MWP1_CDECL OnAbort(uint32_t code, VwUser u1, VwUser u2) {
    Host(u1, u2).Record("OutAbort(" + Args({code}) + ")");
}
void MWP1_CDECL OnFont(uint32_t n, VwUser u1, VwUser u2) {
    Host(u1, u2).Record("OutFont(" + Args({n}) + ")");
}
void MWP1_CDECL OnLineSpacing(uint32_t mode, uint32_t pitch, uint32_t z1, uint32_t z2, VwUser u1,
                              VwUser u2) {
    Host(u1, u2).Record("OutLineSpacing(" + Args({mode, pitch, z1, z2}) + ")");
}
void MWP1_CDECL OnFontListBegin(VwUser u1, VwUser u2) { Host(u1, u2).Record("OutFontListBegin"); }
void MWP1_CDECL OnFontListEntry(uint32_t n, uint32_t family, const char *name, VwUser u1,
                                VwUser u2) {
    Host(u1, u2).Record("OutFontListEntry(" + Args({n, family}) + ",\"" + name + "\")");
}
void MWP1_CDECL OnFontListEnd(VwUser u1, VwUser u2) { Host(u1, u2).Record("OutFontListEnd"); }
void MWP1_CDECL OnSubdocBegin(uint32_t tag, uint32_t position, uint32_t zero, VwUser u1,
                              VwUser u2) {
    Host(u1, u2).Record("OutSubdocBegin(" + Hex(tag) + "," + Args({position, zero}) + ")");
}
void MWP1_CDECL OnSubdocEnd(uint32_t tag, int32_t minusOne, VwUser u1, VwUser u2) {
    Host(u1, u2).Record("OutSubdocEnd(" + Hex(tag) + "," + Args({minusOne}) + ")");
}
void MWP1_CDECL OnFormat(uint32_t sub, int32_t a, int32_t b, int32_t c, VwUser u1, VwUser u2) {
    Host(u1, u2).Record("OutFormat(" + Args({sub, a, b, c}) + ")");
}

// Registration takes one general function type, so the real signature is lost here and the
// compiler can't check it. Each callback must match what the filter calls for the ID it is
// registered under.
template <typename Fn>
VwProc P(Fn fn) {
    return reinterpret_cast<VwProc>(fn);
}

// Each read opens with the replay of the formatting in force, which ends with OutCharHeight.
// Replays differ between a one-shot read and a resumed one by design; what follows them must not.
std::vector<std::string> WithoutReplay(const std::vector<std::string> &calls) {
    for (size_t i = 0; i < calls.size(); ++i) {
        // Cuts at the first match only, so later height changes in the text stay in. A list
        // without any is returned whole.
        if (calls[i].rfind("OutCharHeight(", 0) == 0) {
            return {calls.begin() + static_cast<long>(i) + 1, calls.end()};
        }
    }
    return calls;
}

}  // namespace

FilterTable::FilterTable() { VwGetRtns(entries, VW_RTNS_VERSION_FULL); }

RecordingHost::RecordingHost() = default;

void RecordingHost::Attach(const FilterTable &table, FilterProc *instance) {
    auto setUser = table.at<VwSetUserFn>(VW_RTN_SETUSER);
    auto set = table.at<VwSetSoRtnFn>(VW_RTN_SETSORTN);
    // The filter hands these two words back with each callback, and Host turns the first into the
    // object again, so the RecordingHost must not move while the instance is in use.
    setUser(word1(), kWord2, instance);
    set(VW_SO_CHAR, P(&OnChar), instance);
    set(VW_SO_SPECIAL, P(&OnSpecial), instance);
    set(VW_SO_CHARHEIGHT, P(&OnCharHeight), instance);
    set(VW_SO_TABSTOP_ALIAS, P(&OnTabStop), instance);
    set(VW_SO_BREAK, P(&OnBreak), instance);
    set(VW_SO_SECTIONINFO, P(&OnSectionInfo), instance);
    set(VW_SO_ABORT, P(&OnAbort), instance);
    set(VW_SO_FONT, P(&OnFont), instance);
    set(VW_SO_LINESPACING, P(&OnLineSpacing), instance);
    set(VW_SO_FONTLISTBEGIN, P(&OnFontListBegin), instance);
    set(VW_SO_FONTLISTENTRY, P(&OnFontListEntry), instance);
    set(VW_SO_FONTLISTEND, P(&OnFontListEnd), instance);
    set(VW_SO_SUBDOCBEGIN, P(&OnSubdocBegin), instance);
    set(VW_SO_SUBDOCEND, P(&OnSubdocEnd), instance);
    set(VW_SO_FORMAT, P(&OnFormat), instance);
}

Session::Session(std::vector<uint8_t> document) : file(std::move(document)) {
    // The instance comes first because both the input and the callbacks are set up on it.
    instance = table.at<VwAllocProcFn>(VW_RTN_ALLOCPROC)();
    table.at<VwLocalUpFn>(VW_RTN_LOCALUP)(file.file(), &input, instance);
    host.Attach(table, instance);
}

Session::~Session() {
    HostFile *back = nullptr;
    // Undoes the constructor in reverse: the input is released while its instance still exists.
    // The file handed back needs no closing, as the Session owns it as a member.
    table.at<VwLocalDownFn>(VW_RTN_LOCALDOWN)(input, &back, instance);
    table.at<VwFreeProcFn>(VW_RTN_FREEPROC)(instance);
}

void Session::Open(bool keepOpenCalls) {
    table.at<VwStreamOpenFn>(VW_RTN_STREAMOPEN)(input, 0, 0, &info, instance);
    table.at<VwStreamFn>(VW_RTN_STREAMSECTION)(input, instance);
    // Drops what was recorded while opening, so that the list starts with the first read.
    if (!keepOpenCalls) host.calls.clear();
}

int16_t Session::Read() { return table.at<VwStreamFn>(VW_RTN_STREAMREAD)(input, instance); }

std::vector<std::string> Session::ReadToEnd(int maxCalls) {
    // The reads happen in the condition. The limit ends the loop for a filter that never answers
    // -1.
    for (int i = 0; i < maxCalls && Read() != -1; ++i) {}
    return host.calls;
}

std::vector<uint8_t> Session::Checkpoint() {
    uint16_t size = 0;
    // The filter states how large its saved state is, and the block is sized to match before
    // GetData writes into it.
    table.at<VwGetInfoFn>(VW_RTN_GETINFO)(&size, VW_INFO_STATE_SIZE);
    std::vector<uint8_t> block(size);
    // Tell goes before GetData, so that the block describes the place where reading stopped.
    table.at<VwStreamFn>(VW_RTN_STREAMTELL)(input, instance);
    table.at<VwGetDataFn>(VW_RTN_GETDATA)(block.data(), instance);
    return block;
}

// Mirrors Checkpoint: the state goes in first, then the seek acts on it. It takes the place of
// Open on a new Session.
int16_t Session::Resume(const std::vector<uint8_t> &block) {
    table.at<VwSetDataFn>(VW_RTN_SETDATA)(block.data(), instance);
    return table.at<VwStreamFn>(VW_RTN_STREAMSEEK)(input, instance);
}

std::vector<std::string> CallsFor(const std::vector<uint8_t> &document) {
    Session s(document);
    s.Open();
    std::vector<std::string> calls = WithoutReplay(s.ReadToEnd());
    // Removed only as the very last call; the same break elsewhere stays in the list.
    if (!calls.empty() && calls.back() == "OutBreak(2,0)") calls.pop_back();
    return calls;
}

std::vector<std::string> DefaultReplay() {
    // The strings must match the callbacks' format exactly, without spaces after commas. The last
    // is the call at which WithoutReplay cuts.
    return {"OutFormat(12,1,0,0)", "OutFormat(13,0,0,0)", "OutLineSpacing(2,240,0,0)",
            "OutFormat(21,0,0,0)", "OutFormat(23,0,0,0)", "OutFont(0)",
            "OutCharHeight(24)"};
}

StopResumeComparison ReadOneShotAndResumed(const std::vector<uint8_t> &document) {
    StopResumeComparison result;
    {
        // One instance, never stopped; a read that ends at a damaged code is followed by another,
        // and each read's replay is dropped, as for the resumed reads.
        Session s(document);
        s.Open();
        for (int guard = 0; guard < 100000; ++guard) {
            // Cleared before each read, since WithoutReplay removes one replay per list and would
            // leave those of later reads in.
            s.host.calls.clear();
            const int16_t status = s.Read();
            const std::vector<std::string> calls = WithoutReplay(s.host.calls);
            result.oneShot.insert(result.oneShot.end(), calls.begin(), calls.end());
            if (status == -1) break;
        }
    }
    // Empty means that nothing has been saved yet, so the first round opens the document and later
    // ones resume.
    std::vector<uint8_t> block;
    for (int guard = 0; guard < 100000; ++guard) {
        Session s(document);  // a fresh instance over a fresh file object, every time
        // Asks for a stop at each paragraph break, which makes the stops as frequent as this
        // callback allows.
        s.host.breakStatus = [](int) { return int16_t{VW_BREAK_STATUS_STOP}; };
        if (block.empty()) {
            s.Open();
        } else {
            s.Resume(block);
        }
        const int16_t status = s.Read();
        const std::vector<std::string> calls = WithoutReplay(s.host.calls);
        result.resumed.insert(result.resumed.end(), calls.begin(), calls.end());
        // Tested before the count, so the final read is not a stop: statuses 0, 0, -1 give two
        // stops.
        if (status == -1) break;
        ++result.stops;
        // Taken while the Session still exists; the block is all that passes to the next round.
        block = s.Checkpoint();
    }
    return result;
}

}  // namespace mwp1::test
