#include "host/meanings.h"

namespace mwp1::host {

const char *SpecialName(uint32_t code) {
    switch (code) {
    case kSpecialTab: return "tab";
    case kSpecialSoftHyphen: return "soft-hyphen";
    case kSpecialHardPage: return "hard-page";
    case kSpecialHardSpace: return "hard-space";
    case kSpecialHyphen: return "hyphen";
    case kSpecialHyphenCancel: return "hyphenation-cancel";
    case kSpecialFieldMarkA: return "field-mark-9";
    case kSpecialFieldMarkB: return "field-mark-10";
    default: return nullptr;
    }
}

const char *AttributeName(uint32_t attr) {
    switch (attr) {
    case kAttrBold: return "bold";
    case kAttrItalic: return "italic";
    case kAttrDoubleUnderline: return "double-underline";
    case kAttrWordUnderline: return "word-underline";
    case kAttrOutline: return "outline";
    case kAttrShadow: return "shadow";
    case kAttrSubscript: return "subscript";
    case kAttrSuperscript: return "superscript";
    case kAttrStrikeOut: return "strike-out";
    case kAttrUnderline: return "underline";
    default: return nullptr;
    }
}

const char *AlignmentName(uint32_t value) {
    switch (value) {
    case kAlignLeft: return "left";
    case kAlignRight: return "right";
    case kAlignCentre: return "centre";
    case kAlignJustified: return "justified";
    default: return nullptr;
    }
}

const char *TabTypeName(int32_t type) {
    switch (type) {
    case kTabLeft: return "left";
    case kTabRight: return "right";
    case kTabCentre: return "centre";
    case kTabAligned: return "aligned";
    default: return nullptr;
    }
}

const char *SpacingModeName(uint32_t mode) {
    switch (mode) {
    case kSpacingAtLeast: return "at-least";
    case kSpacingExact: return "exact";
    default: return nullptr;
    }
}

}  // namespace mwp1::host

namespace mwp1::host {

const char *PagesName(uint8_t pages) {
    if (pages == 0) return "discontinued";
    if ((pages & kPagesEvery) || (pages & (kPagesOdd | kPagesEven)) == (kPagesOdd | kPagesEven)) {
        return "every page";
    }
    return (pages & kPagesOdd) ? "odd pages" : "even pages";
}

std::string SubdocLabel(const SubdocInfo &info) {
    switch (info.kind) {
    case SubdocKind::kHeader:
    case SubdocKind::kFooter:
        return std::string(info.kind == SubdocKind::kHeader ? "Header " : "Footer ") +
               (info.letter ? info.letter : 'A') + ", " + PagesName(info.pages);
    case SubdocKind::kFootnote: return "Footnote " + std::to_string(info.noteNumber);
    case SubdocKind::kEndnote: return "Endnote " + std::to_string(info.noteNumber);
    case SubdocKind::kUnknown: break;
    }
    return "Note";
}

}  // namespace mwp1::host
