/*
 * Turns the counts gathered from a byte-code stream into the sentences a bid gives as its reasons.
 * Each row of one table pairs a test on the evidence with a function that words it, and
 * ListFindings goes through the rows from top to bottom, so the order of the table is the order of
 * the output. The functions only read the evidence and keep no state between them. Nothing here
 * changes the score, which identify.cpp weighs from the same counts; a change to a condition there
 * may need the same change here.
 */
#include "host/bid/findings.h"

#include <cmath>

#include "host/text/printf.h"

namespace mwp1::host::bid {
namespace {

using Reasons = std::vector<std::string>;

// "1 footnote", "2 footnotes".
std::string Count(size_t n, const char *one, const char *many) {
    // Only exactly 1 takes the singular, so zero reads "0 paragraph breaks".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// An empty whole gives 0 instead of a division by zero. Halves round away from zero, so 1 of 8
// (12.5) becomes 13, and a small share such as 1 of 300 shows as 0.
int Percent(size_t part, size_t whole) {
    return whole == 0 ? 0 : static_cast<int>(std::lround(100.0 * double(part) / double(whole)));
}

// The function codes found: how many close, of which kinds, with their lengths repeated.
std::string FunctionCodeLine(const Counts &c) {
    // Told only when at least one frame closed. One footnote whose length is repeated gives
    // "function codes: 1 closes with its code byte (1 footnote); every sub-document ends where its
    // length says; 1 repeats its 32-bit length before the code byte".
    std::string line = "function codes: " + std::to_string(c.closedFrames()) +
                       (c.closedFrames() == 1 ? " closes with its" : " close with their") +
                       " code byte";
    // Kinds with a count of zero are left out. Closed frames of fixed length get no entry, so the
    // numbers in the brackets need not add up to the total.
    std::vector<std::string> parts;
    if (c.landedLengths)
        parts.push_back(Printf("%zu with a 32-bit length that lands", c.landedLengths));
    if (c.headersFooters)
        parts.push_back(Count(c.headersFooters, "header or footer", "headers or footers"));
    if (c.footnotes) parts.push_back(Count(c.footnotes, "footnote", "footnotes"));
    if (c.closedScans) parts.push_back(Printf("%zu scanned to its closing byte", c.closedScans));
    // The first part opens the bracket and later ones add a comma, so the closing bracket is added
    // only when there was a part.
    for (size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " (" : ", ") + parts[i];
    if (!parts.empty()) line += ")";
    if (c.headersFooters + c.footnotes) line += "; every sub-document ends where its length says";
    if (c.repeatedLengths > 0) {
        line += "; " + std::to_string(c.repeatedLengths) +
                (c.repeatedLengths == 1 ? " repeats its" : " repeat their") +
                " 32-bit length before the code byte";
    }
    return line;
}

// The damage met, the first few one by one.
void TellDamage(const Evidence &e, Reasons &reasons) {
    const Counts &c = e.counts;
    for (size_t i = 0; i < c.damage.size() && i < kDamageListed; ++i) {
        reasons.push_back("damaged: " + c.damage[i]);
    }
    // `broken` counts the damage and `damage` holds descriptions, which can be fewer. The test
    // keeps the unsigned subtraction from wrapping: 9 broken with 5 described leaves "4 more
    // codes".
    if (c.broken > c.damage.size()) {
        reasons.push_back("... and " +
                          Count(c.broken - c.damage.size(), "more code", "more codes") +
                          " like these");
    }
}

std::string ShareLine(const Evidence &e) {
    const Counts &c = e.counts;
    return Printf("as this format reads them, %d%% of the %zu bytes are text and %d%% function "
                  "codes; ",
                  Percent(c.textBytes, e.streamBytes), e.streamBytes,
                  Percent(c.frameBytes, e.streamBytes)) +
           Count(c.breaks, "paragraph break", "paragraph breaks");
}

std::string Utf8Line(const Evidence &e) {
    // The row is also told when the whole stream is valid UTF-8 but the walk counted no sequence.
    // The number then comes from the scan of the whole stream, which is above zero in that case,
    // so the line never claims "0 valid" sequences.
    return "hint of a text file: " +
           Count(e.allUtf8 ? e.utf8.multiByte : e.counts.utf8Sequences,
                 "valid UTF-8 multi-byte sequence", "valid UTF-8 multi-byte sequences") +
           (e.allUtf8 ? ", and the whole stream is valid UTF-8" : "");
}

// A row: when the finding is told, and the line that tells it (or `lines`, for several).
struct Row {
    // `when` must be set in every row, and one of the other two. `lines` wins when present, and
    // such a row may leave `line` null. Being plain function pointers, they accept only lambdas
    // that capture nothing.
    bool (*when)(const Evidence &);
    std::string (*line)(const Evidence &);
    void (*lines)(const Evidence &, Reasons &) = nullptr;
};

// clang-format off
const Row kRows[] = {
    {[](const Evidence &e) { return e.streamBytes == 0; },
     [](const Evidence &e) {
         return std::string(e.macPresent ? "nothing follows the MacBinary header"
                                         : "the byte-code stream is empty");
     }},
    {[](const Evidence &e) { return e.counts.closedFrames() > 0; },
     [](const Evidence &e) { return FunctionCodeLine(e.counts); }},
    {[](const Evidence &e) { return e.counts.closedFrames() == 0 && e.streamBytes > 0; },
     [](const Evidence &) { return std::string("no function code closes with its code byte"); }},
    {[](const Evidence &e) { return e.counts.broken > 0; }, nullptr, TellDamage},
    {[](const Evidence &e) { return e.counts.unrepeatedLengths > 0; },
     [](const Evidence &e) {
         const size_t n = e.counts.unrepeatedLengths;
         return Count(n, "code", "codes") + " framed by a 32-bit length " +
                (n == 1 ? "does" : "do") + " not repeat it before the closing byte";
     }},
    {[](const Evidence &e) { return e.counts.loose > 0; },
     [](const Evidence &e) {
         const size_t n = e.counts.loose;
         return Count(n, "function code", "function codes") + " of fixed length " +
                (n == 1 ? "does" : "do") + " not end on the code byte";
     }},
    {[](const Evidence &e) { return e.counts.textScans > 0; },
     [](const Evidence &e) {
         // Matches the weighing in identify.cpp, where `textScans` adds no bits; the same goes for
         // `repeats` in the next row.
         return Count(e.counts.textScans, "scanned code closes", "scanned codes close") +
                " around plain text only, which proves nothing";
     }},
    {[](const Evidence &e) { return e.counts.repeats > 0; },
     [](const Evidence &e) {
         return Count(e.counts.repeats, "function code", "function codes") +
                " made of one byte value repeated, which proves nothing";
     }},
    {[](const Evidence &e) { return e.streamBytes > 0; }, ShareLine},
    {[](const Evidence &e) { return e.counts.attributePairs > 0; },
     [](const Evidence &e) {
         // Count supplies the verb here: "1 is switched on", "3 are switched on". The full number
         // is told, although the score stops counting at 8 pairs.
         return "character attributes: " + Count(e.counts.attributePairs, "is", "are") +
                " switched on and off again" +
                (e.balanced ? ", every one in a pair, in otherwise 7-bit text" : "");
     }},
    {[](const Evidence &e) { return e.counts.quotePairs > 0; },
     [](const Evidence &e) {
         // 0x93 and 0x94 are the double quotation marks of Windows-1252 and also attribute codes
         // of this format, so the finding is worded as a hint only.
         return "hint of a text file: " + Count(e.counts.quotePairs, "pair", "pairs") +
                " 0x93 ... 0x94 like Windows-1252 quotation marks";
     }},
    // Between balanced pairs a 0x92 is a strike-out switched on and off again.
    {[](const Evidence &e) { return e.counts.apostrophes > 0 && !e.balanced; },
     [](const Evidence &e) {
         return "hint of a text file: " + Count(e.counts.apostrophes, "byte", "bytes") +
                " 0x92 between letters, like a Windows-1252 apostrophe";
     }},
    {[](const Evidence &e) { return e.counts.crLf > 0; },
     [](const Evidence &e) {
         return "hint of a text file: " + Count(e.counts.crLf, "pair", "pairs") +
                " 0x0D 0x0A, the line end of a Windows text file";
     }},
    {[](const Evidence &e) { return e.counts.utf8Sequences > 0 || e.allUtf8; }, Utf8Line},
    {[](const Evidence &e) { return e.counts.controlBytes > 0; },
     [](const Evidence &e) {
         return Count(e.counts.controlBytes, "control byte", "control bytes") +
                " outside the function codes, which documents do not hold";
     }},
};
// clang-format on

}  // namespace

// Appends without clearing, so reasons already in the list, such as those about the MacBinary
// header, stay in front. No row ends the loop: every finding that applies is told, even when some
// speak for the format and others against it.
void ListFindings(const Evidence &e, Reasons &reasons) {
    for (const Row &row : kRows) {
        if (!row.when(e)) continue;
        // `lines` has to be tested first, because `line` is null in the damage row and calling it
        // would crash.
        if (row.lines != nullptr) {
            row.lines(e, reasons);
        } else {
            reasons.push_back(row.line(e));
        }
    }
}

}  // namespace mwp1::host::bid
