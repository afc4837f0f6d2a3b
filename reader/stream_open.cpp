// The document open (file information, defaults, MacBinary header), the section with its font
// table, and the checkpoint position (VwStreamTell / VwStreamSeek).
#include <cstring>

#include "format/macbinary.h"
#include "instance/filter_proc.h"
#include "instance/output_routines.h"
#include "input/buffered_input.h"
#include "mwp1/filter_abi.h"

namespace mwp1 {
namespace {

struct FontRow {
    uint8_t number;
    uint8_t family;
    const char *name;
};

constexpr uint8_t kText = VW_FONT_FAMILY_TEXT;
constexpr uint8_t kDecorative = VW_FONT_FAMILY_DECORATIVE;

// Every document declares these fonts, in this order; 10 and 14..19 are not declared. The names
// are string literals: the host may keep their addresses for as long as the library is loaded.
constexpr FontRow kFontTable[] = {
    {1, kText, "Applfont"},         {2, kText, "New York"},      {3, kText, "Geneva"},
    {4, kText, "Monaco"},           {5, kText, "Venice"},        {6, kText, "London"},
    {7, kText, "Athens"},           {8, kText, "San Francisco"}, {9, kText, "Toronto"},
    {11, kText, "Cairo"},           {12, kText, "Los Angeles"},  {13, kDecorative, "Zapf Dingbats"},
    {20, kText, "Times New Roman"}, {21, kText, "Helvetica"},    {22, kText, "Courier New"},
    {23, kText, "Symbol"},          {24, kText, "Mobile"},
};
static_assert(sizeof kFontTable / sizeof kFontTable[0] == 17);

void FillFileInfo(HostFileInfo *info) {
    info->typeCode = VW_FILEINFO_TYPE_CODE;
    info->flags = VW_FILEINFO_FLAGS;
    std::memcpy(info->formatName, VW_FORMAT_NAME, sizeof VW_FORMAT_NAME);
}

// The data fork ends the document data: padding and a resource fork follow it and are not
// document text (format/macbinary.h).
uint32_t MacBinaryDataEnd(BufferedInput *input) {
    InputSeek(input, format::kMacBinaryForkLength);
    return format::MacBinaryDataEnd(InputGetLong(input));
}

// A 128-byte MacBinary header is recognised by two bytes alone: offsets 0 and 74 both 0.
uint32_t StartOfByteCodes(BufferedInput *input, uint32_t *dataEnd) {
    *dataEnd = 0;
    if (InputGetByte(input) == 0) {
        InputSeek(input, format::kMacBinarySecondZero);
        if (InputGetByte(input) == 0) {
            *dataEnd = MacBinaryDataEnd(input);
            return format::kMacBinaryHeaderBytes;
        }
    }
    return 0;
}

}  // namespace
}  // namespace mwp1

extern "C" {

MWP1_FILTER_API int16_t MWP1_CDECL VwStreamOpen(BufferedInput *input, uintptr_t /*unused2*/,
                                                uintptr_t /*unused3*/, HostFileInfo *info,
                                                FilterProc *instance) {
    if (info != nullptr) {
        mwp1::FillFileInfo(info);
    }
    if (input == nullptr || instance == nullptr) {
        return 0;
    }
    mwp1::ParseState &state = instance->parseState;
    mwp1::SetOpenDefaults(state);
    uint32_t dataEnd = 0;
    const uint32_t start = mwp1::StartOfByteCodes(input, &dataEnd);
    state.dataEnd = dataEnd;
    mwp1::InputSetDataEnd(input, dataEnd);
    mwp1::InputSeek(input, start);
    return 0;
}

MWP1_FILTER_API int16_t MWP1_CDECL VwStreamSection(BufferedInput * /*input*/,
                                                   FilterProc *instance) {
    if (instance == nullptr) {
        return 0;
    }
    mwp1::OutSectionInfo(instance);
    mwp1::OutFontListBegin(instance);
    for (const mwp1::FontRow &font : mwp1::kFontTable) {
        mwp1::OutFontListEntry(instance, font.number, font.family, font.name);
    }
    mwp1::OutFontListEnd(instance);
    return 0;
}

MWP1_FILTER_API int16_t MWP1_CDECL VwStreamTell(BufferedInput *input, FilterProc *instance) {
    if (input == nullptr || instance == nullptr) {
        return -1;
    }
    instance->parseState.resumePosition = mwp1::InputTell(input);
    return 0;
}

MWP1_FILTER_API int16_t MWP1_CDECL VwStreamSeek(BufferedInput *input, FilterProc *instance) {
    if (input == nullptr || instance == nullptr) {
        return -1;
    }
    // The data bound travels in the checkpoint block; a fresh instance learns it here.
    mwp1::InputSetDataEnd(input, instance->parseState.dataEnd);
    return mwp1::InputSeek(input, instance->parseState.resumePosition);
}

}  // extern "C"
