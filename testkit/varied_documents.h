// Varied Mac WordPerfect 1.0 documents from a seed, for tests that compare two ways of reading
// the same bytes: text with tabs, tab sets, margins, indents, alignments, attributes, fonts and
// sizes, footnotes and endnotes, headers and footers (some too short to hold text), columns and
// their breaks, and paragraph breaks at awkward places (first and last byte, twice in a row,
// straight after a tab set, a margin code or an indent, first and last in a note).
//
// Leaves out: damaged codes and cut documents (the seed decides everything else); every document
// reads to its end.
#pragma once

#include <cstdint>

#include "testkit/document_builder.h"

namespace mwp1::test {

// A document of about `bytes` bytes (it ends after the paragraph that reaches it), the same
// bytes for the same seed on every platform.
Bytes VariedDocument(uint64_t seed, size_t bytes = 5000);

}  // namespace mwp1::test
