// The benchmark's documents: four kinds of Mac WordPerfect 1.0 byte stream, written by the
// project's DocumentBuilder from a fixed seed, so every run and every machine reads the same bytes.
//
// Leaves out: MacBinary headers (the open skips one before the read starts, which the benchmark
// does not measure), columns, and damaged codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mwp1::bench {

enum class DocumentKind {
    kText,        // prose: words, soft returns every line, a paragraph break every few lines
    kFormatting,  // attributes, tabs, indents, fonts and sizes every few words; tab sets
    kSubdocs,     // a footnote after most sentences, a header or footer every few paragraphs
    kPassedOver,  // short paragraphs between long codes that the reader passes over unread
};

constexpr DocumentKind kAllKinds[] = {DocumentKind::kText, DocumentKind::kFormatting,
                                      DocumentKind::kSubdocs, DocumentKind::kPassedOver};

const char *KindName(DocumentKind kind);                  // "text", "formatting", ...
bool KindFromName(const char *name, DocumentKind *kind);  // false for an unknown name

constexpr uint64_t kDefaultSeed = 0x6D777031;  // fixed: the same bytes in every run

// A document of `bytes` bytes or a little more (it ends after a whole paragraph), built one
// paragraph at a time into storage reserved up front, so that building it never holds more
// than the document and one paragraph.
std::vector<uint8_t> MakeDocument(DocumentKind kind, size_t bytes, uint64_t seed = kDefaultSeed);

}  // namespace mwp1::bench
