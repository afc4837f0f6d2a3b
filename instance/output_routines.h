// One typed call helper per host output routine.
//
// Each helper casts its table slot to the routine's exact signature and appends the two user
// words; the reader calls only these and never looks at the table. Slots the host did not
// register hold the no-op routine, so nothing is tested before a call.
#pragma once

#include "instance/filter_proc.h"
#include "instance/selectors.h"

namespace mwp1 {

// SlotOf turns the selector into a zero-based index: selector 36 has position 42, so its routine
// is read from outputRoutines[41]. Nothing checks that Fn fits the slot, so each helper below must
// pair a selector with that selector's own signature. Selector 119 or 120 would give index -1, in
// front of the table.
template <typename Fn>
inline Fn Routine(const FilterProc *proc, int selector) {
    return reinterpret_cast<Fn>(proc->outputRoutines[SlotOf(selector)]);
}

// The run loop may reach the same routine through Mwp1DirectOutChar instead, so the arguments and
// their order must stay the same on both ways.
inline void OutChar(const FilterProc *p, uint32_t charCode) {
    Routine<VwOutCharFn>(p, VW_SO_CHAR)(charCode, p->userWord1, p->userWord2);
}
inline void OutSpecial(const FilterProc *p, uint32_t specialCode) {
    Routine<VwOutSpecialFn>(p, VW_SO_SPECIAL)(specialCode, p->userWord1, p->userWord2);
}
inline void OutCharHeight(const FilterProc *p, uint32_t halfPoints) {
    Routine<VwOutCharHeightFn>(p, VW_SO_CHARHEIGHT)(halfPoints, p->userWord1, p->userWord2);
}
// The host gets the caller's own pointer, so the record must stay valid for the length of the
// call.
inline void OutTabStop(const FilterProc *p, const TabStopInfo *stop) {
    Routine<VwOutTabStopFn>(p, VW_SO_TABSTOP)(stop, p->userWord1, p->userWord2);
}
// The one helper that hands the host's answer back; the second argument is fixed at 0.
inline int16_t OutBreak(const FilterProc *p, uint32_t breakType) {
    return Routine<VwOutBreakFn>(p, VW_SO_BREAK)(breakType, 0, p->userWord1, p->userWord2);
}
inline void OutSectionInfo(const FilterProc *p) {
    Routine<VwOutSectionInfoFn>(p, VW_SO_SECTIONINFO)(0, 0, 0, p->userWord1, p->userWord2);
}
inline void OutAbort(const FilterProc *p) {
    Routine<VwOutAbortFn>(p, VW_SO_ABORT)(1, p->userWord1, p->userWord2);
}
inline void OutFont(const FilterProc *p, uint32_t fontNumber) {
    Routine<VwOutFontFn>(p, VW_SO_FONT)(fontNumber, p->userWord1, p->userWord2);
}
inline void OutLineSpacing(const FilterProc *p, uint16_t mode, uint32_t pitch) {
    Routine<VwOutLineSpacingFn>(p, VW_SO_LINESPACING)(mode, pitch, 0, 0, p->userWord1,
                                                      p->userWord2);
}
inline void OutFontListBegin(const FilterProc *p) {
    Routine<VwOutFontListBeginFn>(p, VW_SO_FONTLISTBEGIN)(p->userWord1, p->userWord2);
}
// The name is passed on without a copy and must outlive the call.
inline void OutFontListEntry(const FilterProc *p, uint32_t fontNumber, uint32_t family,
                             const char *name) {
    Routine<VwOutFontListEntryFn>(p, VW_SO_FONTLISTENTRY)(fontNumber, family, name, p->userWord1,
                                                          p->userWord2);
}
inline void OutFontListEnd(const FilterProc *p) {
    Routine<VwOutFontListEndFn>(p, VW_SO_FONTLISTEND)(p->userWord1, p->userWord2);
}
// Begin and end carry the same VW_SUBDOC_TAG, so a change of tag must be made in both helpers.
inline void OutSubdocBegin(const FilterProc *p, uint32_t position) {
    Routine<VwOutSubdocBeginFn>(p, VW_SO_SUBDOCBEGIN)(VW_SUBDOC_TAG, position, 0, p->userWord1,
                                                      p->userWord2);
}
inline void OutSubdocEnd(const FilterProc *p) {
    Routine<VwOutSubdocEndFn>(p, VW_SO_SUBDOCEND)(VW_SUBDOC_TAG, -1, p->userWord1, p->userWord2);
}
// What a, b and c mean depends on subCode: 8 carries an attribute number, 12 a paragraph alignment
// of 1 to 4.
inline void OutFormat(const FilterProc *p, uint32_t subCode, int32_t a, int32_t b, int32_t c) {
    Routine<VwOutFormatFn>(p, VW_SO_FORMAT)(subCode, a, b, c, p->userWord1, p->userWord2);
}

}  // namespace mwp1
