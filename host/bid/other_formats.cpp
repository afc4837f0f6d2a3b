/*
 * Matches the start of a byte buffer against a fixed table of signatures and returns the name held
 * in the matching row. Each row is tried at one of two offsets: the very first byte, or the first
 * byte after leading white space. The functions keep no state and only read the buffer, so calls
 * are independent of each other.
 */
#include "host/bid/other_formats.h"

#include <string_view>

namespace mwp1::host::bid {
namespace {

using namespace std::string_view_literals;

enum class Where {
    kStart,          // the file's first bytes
    kMarkup,         // after any white space
    kMarkupAnyCase,  // after any white space, letters in either case
};

struct MagicRow {
    // Built from sv literals, whose length comes from the literal itself, so "II*\0" counts four
    // bytes; a plain C string would stop at the 0. For kMarkupAnyCase it must be in lower case,
    // since only the data is folded.
    std::string_view magic;  // may hold 0 bytes
    Where where;
    const char *what;
    bool plainText = false;
};

constexpr const char *kZip = "ZIP archive (or an office document packed as one)";
constexpr const char *kUtf16 = "plain text (UTF-16, with a byte-order mark)";

// In the order they are tried: the first row that matches names the file.
// clang-format off
constexpr MagicRow kRows[] = {
    {"\xFF" "WPC"sv,      Where::kStart, "WordPerfect 5 or later document (FF 'WPC' header)"},
    {"\xFE\xFF\x61\x61"sv, Where::kStart,
     "password-protected Mac WordPerfect document (FE FF 61 61), which cannot be read without "
     "its password"},
    {"%PDF-"sv,           Where::kStart, "PDF document"},
    {"PK\x03\x04"sv,      Where::kStart, kZip},
    {"PK\x05\x06"sv,      Where::kStart, kZip},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, Where::kStart,
     "compound binary file (older office documents)"},
    {"{\\rtf"sv,          Where::kStart, "RTF document"},
    {"%!PS"sv,            Where::kStart, "PostScript document"},
    {"\x89PNG\r\n\x1A\n"sv, Where::kStart, "PNG image"},
    {"\xFF\xD8\xFF"sv,    Where::kStart, "JPEG image"},
    {"GIF87a"sv,          Where::kStart, "GIF image"},
    {"GIF89a"sv,          Where::kStart, "GIF image"},
    {"II*\0"sv,           Where::kStart, "TIFF image"},
    {"MM\0*"sv,           Where::kStart, "TIFF image"},
    {"\x1F\x8B"sv,        Where::kStart, "gzip-compressed data"},
    {"\x7F" "ELF"sv,      Where::kStart, "ELF executable"},
    {"\xEF\xBB\xBF"sv,    Where::kStart, "plain text (UTF-8, with a byte-order mark)", true},
    {"\xFF\xFE"sv,        Where::kStart, kUtf16, true},
    {"\xFE\xFF"sv,        Where::kStart, kUtf16, true},
    {"<!doctype html"sv,  Where::kMarkupAnyCase, "HTML document"},
    {"<html"sv,           Where::kMarkupAnyCase, "HTML document"},
    {"<?xml"sv,           Where::kMarkup, "XML document"},
};
// clang-format on

uint8_t Lower(uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b - 'A' + 'a') : b; }

// The magic's bytes at `at`; with `anyCase` the data's letters match the magic's lower case.
bool MagicAt(std::string_view data, size_t at, std::string_view magic, bool anyCase) {
    // Needs `at` <= data.size(), or the unsigned subtraction wraps; both offsets PlainlyOther
    // passes keep to this.
    if (data.size() - at < magic.size()) return false;
    for (size_t i = 0; i < magic.size(); ++i) {
        const auto b = static_cast<uint8_t>(data[at + i]);
        // Both sides are compared as uint8_t, because a signed char would make bytes from 0x80 up
        // negative and never equal.
        if ((anyCase ? Lower(b) : b) != static_cast<uint8_t>(magic[i])) return false;
    }
    return true;
}

// Returns data.size() when everything is white space, which leaves no bytes for a markup row to
// match.
size_t PastWhiteSpace(std::string_view data) {
    size_t i = 0;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) {
        ++i;
    }
    return i;
}

}  // namespace

std::optional<OtherFormat> PlainlyOther(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const size_t markup = PastWhiteSpace(bytes);
    // Order decides where one magic begins another: FE FF 61 61 must meet its four-byte row before
    // the two-byte FE FF row, which would call it UTF-16.
    for (const MagicRow &row : kRows) {
        const size_t at = row.where == Where::kStart ? 0 : markup;
        // For "\r\n<HTML>" `markup` is 2 and the folded letters match "<html"; "\r\n%PDF-" matches
        // nothing, as its row looks at offset 0.
        if (MagicAt(bytes, at, row.magic, row.where == Where::kMarkupAnyCase)) {
            return OtherFormat{row.what, row.plainText};
        }
    }
    return std::nullopt;
}

}  // namespace mwp1::host::bid
