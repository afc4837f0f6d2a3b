/*
 * Turns the filter's numeric codes into short fixed names and puts a sub-document into words. The
 * code lookups are independent switches over string literals: they keep no state, the caller frees
 * nothing, and an unknown value gives null, which has to be tested before the result is used as
 * text. SubdocLabel builds on PagesName, and both give a phrase for every input.
 */
#include "host/convert/meanings.h"

namespace mwp1::host {

const char *SpecialName(uint32_t code) {
    switch (code) {
    case VW_SPECIAL_TAB: return "tab";
    case VW_SPECIAL_SOFT_HYPHEN: return "soft-hyphen";
    case VW_SPECIAL_HARD_PAGE: return "hard-page";
    case VW_SPECIAL_HARD_SPACE: return "hard-space";
    case VW_SPECIAL_HYPHEN: return "hyphen";
    case VW_SPECIAL_HYPHENATION_CANCEL: return "hyphenation-cancel";
    case VW_SPECIAL_FIELD_MARK_A: return "field-mark-9";
    case VW_SPECIAL_FIELD_MARK_B: return "field-mark-10";
    default: return nullptr;
    }
}

const char *AttributeName(uint32_t attr) {
    switch (attr) {
    case VW_ATTR_BOLD: return "bold";
    case VW_ATTR_ITALIC: return "italic";
    case VW_ATTR_DOUBLE_UNDERLINE: return "double-underline";
    case VW_ATTR_WORD_UNDERLINE: return "word-underline";
    case VW_ATTR_OUTLINE: return "outline";
    case VW_ATTR_SHADOW: return "shadow";
    case VW_ATTR_SUBSCRIPT: return "subscript";
    case VW_ATTR_SUPERSCRIPT: return "superscript";
    case VW_ATTR_STRIKEOUT: return "strike-out";
    case VW_ATTR_UNDERLINE: return "underline";
    default: return nullptr;
    }
}

const char *AlignmentName(uint32_t value) {
    switch (value) {
    case VW_ALIGN_LEFT: return "left";
    case VW_ALIGN_RIGHT: return "right";
    case VW_ALIGN_CENTRE: return "centre";
    case VW_ALIGN_JUSTIFIED: return "justified";
    default: return nullptr;
    }
}

const char *TabTypeName(int32_t type) {
    switch (type) {
    case VW_TAB_LEFT: return "left";
    case VW_TAB_RIGHT: return "right";
    case VW_TAB_CENTRE: return "centre";
    case VW_TAB_ALIGNED: return "aligned";
    default: return nullptr;
    }
}

const char *SpacingModeName(uint32_t mode) {
    switch (mode) {
    case VW_SPACING_AT_LEAST: return "at-least";
    case VW_SPACING_EXACT: return "exact";
    default: return nullptr;
    }
}

}  // namespace mwp1::host

namespace mwp1::host {

const char *PagesName(uint8_t pages) {
    // Zero has to be tested first: with no bit set it would fall through to "even pages".
    if (pages == 0) return "discontinued";
    // The odd and even bits set together mean the same as the every-page bit, so both forms read
    // alike.
    if ((pages & kPagesEvery) || (pages & (kPagesOdd | kPagesEven)) == (kPagesOdd | kPagesEven)) {
        return "every page";
    }
    return (pages & kPagesOdd) ? "odd pages" : "even pages";
}

// HtmlRenderer puts this label unescaped into title attributes, so its wording must stay free of
// quotes and markup characters.
std::string SubdocLabel(const SubdocInfo &info) {
    switch (info.kind) {
    case SubdocKind::kHeader:
    case SubdocKind::kFooter:
        // A zero letter reads as A: a header with letter 0 and only the odd bit gives "Header A,
        // odd pages".
        return std::string(info.kind == SubdocKind::kHeader ? "Header " : "Footer ") +
               (info.letter ? info.letter : 'A') + ", " + PagesName(info.pages);
    case SubdocKind::kFootnote: return "Footnote " + std::to_string(info.noteNumber);
    case SubdocKind::kEndnote: return "Endnote " + std::to_string(info.noteNumber);
    case SubdocKind::kUnknown: break;
    }
    return "Note";
}

}  // namespace mwp1::host
