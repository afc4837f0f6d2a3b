// The host's pipeline and its stages against the real filter: what is read of an input, where
// damage is told, a locked document through Unlock and Judge, and every output kind's sink made
// from the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "host/lock/password_lock.h"
#include "host/pipeline.h"
#include "host/source/sha256.h"
#include "testkit/document_builder.h"
#include "testkit/documents.h"
#include "testkit/loaded_filter.h"
#include "testkit/mac_wrapper_writer.h"

namespace mwp1::host {
namespace {

using test::Bytes;

// Bytes that are not in memory as far as the pipeline can tell, counting what is read of them.
class CountingSource : public ByteSource {
public:
    // Takes its bytes by value and moves them in, so the source owns its copy and the test's own
    // bytes stay available for comparison.
    explicit CountingSource(Bytes bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    int64_t ReadAt(uint64_t offset, void *buffer, size_t count) override {
        // At or past the end nothing is read and 0 is returned. The check also keeps the unsigned
        // subtraction below from wrapping round.
        if (offset >= bytes_.size()) return 0;
        const size_t n = std::min<uint64_t>(count, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, n);
        // Counts the bytes delivered, not those asked for: a 4096-byte request on a 100-byte
        // source adds 100. The exact comparison in the first test relies on this.
        bytesRead += n;
        return static_cast<int64_t>(n);
    }
    uint64_t bytesRead = 0;

private:
    Bytes bytes_;
};

// Hashes the whole input in a single Update, as a reference for the hash the pipeline reports.
std::string Sha256Hex(const Bytes &bytes) {
    Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.Hex();
}

// Grows the document until its built size is strictly greater than kBidBytes. The size is tested
// once per 200 paragraphs, so the result overshoots by at most one such batch.
Bytes LargeDocument() {
    test::DocumentBuilder b;
    while (b.Build().size() <= kBidBytes) {
        for (int i = 0; i < 200; ++i)
            b.Text("A paragraph of plain words, one after the other.").Paragraph();
    }
    return b.Build();
}

TEST(Pipeline, ASmallInputIsReadOnceAndItsHashComesFromThatRead) {
    const struct {
        const char *what;
        Bytes bytes;
        bool readOnce;
    } cases[] = {
        {"a letter", test::ShortLetter(), true},
        {"past the bid's window", LargeDocument(), false},
    };
    for (const auto &c : cases) {
        // The test keeps its own share of the source, because the counter is read after
        // ConvertSource has returned.
        auto source = std::make_shared<CountingSource>(c.bytes);
        PipelineOptions options;
        options.details = true;
        options.force = true;  // the long one is plain words, which the bid takes for text
        std::ostringstream out;
        const Outcome o = ConvertSource(test::LoadedFilter(), source, out, options);
        EXPECT_TRUE(o.ok()) << c.what << ": " << o.why;
        EXPECT_TRUE(o.identified) << c.what;
        EXPECT_EQ(o.size, c.bytes.size()) << c.what;
        EXPECT_EQ(o.sha256, Sha256Hex(c.bytes)) << c.what;
        EXPECT_FALSE(out.str().empty()) << c.what;
        // Equality for the letter means that no byte was fetched twice. For the long document only
        // "more than its size" is asked, so the test does not fix how much is read again.
        if (c.readOnce) EXPECT_EQ(source->bytesRead, c.bytes.size()) << c.what;
        else EXPECT_GT(source->bytesRead, c.bytes.size()) << c.what;
    }
}

TEST(Pipeline, DamageSaysWhetherItIsInTheDocumentOrInItsWrapper) {
    test::DocumentBuilder b;
    b.Text("Before the note.").Footnote(test::B("A note that the file cuts short."));
    Bytes cutDocument = b.Build();
    // The footnote is the last thing built, so a cut at the end falls inside it and leaves the
    // text before it whole.
    cutDocument.resize(cutDocument.size() - 12);
    test::MacFile file;
    file.dataFork = test::ShortLetter();
    Bytes cutWrapper = test::ToAppleSingle(file);
    cutWrapper.resize(cutWrapper.size() - 5);
    const struct {
        const char *what;
        Bytes bytes;
        Fault fault;
        const char *where;
    } cases[] = {
        {"a document cut inside a footnote", cutDocument, Fault::kDamage, "document"},
        {"an AppleSingle file cut inside its data fork", cutWrapper, Fault::kWrapperDamaged,
         "AppleSingle"},
    };
    PipelineOptions forced;
    forced.force = true;  // a document this short and damaged is past the bid's judgement
    for (const auto &c : cases) {
        std::ostringstream out;
        const Outcome o = ConvertSource(test::LoadedFilter(),
                                        std::make_shared<MemoryByteSource>(c.bytes), out, forced);
        // The status is the same for both cases; only the fault and the damage's place tell a
        // broken document from a broken wrapper.
        EXPECT_EQ(o.status, Status::kDamaged) << c.what;
        EXPECT_EQ(o.fault, c.fault) << c.what << ": " << o.why;
        // An ASSERT, since the lines below dereference damage.
        ASSERT_TRUE(o.damage) << c.what;
        EXPECT_EQ(o.damage->where, c.where) << c.what;
        // The offset is held against the size of the whole input, wrapper included. Equality is
        // allowed because a cut may be noticed right at the end.
        EXPECT_LE(o.damage->offset, c.bytes.size()) << c.what;
        EXPECT_FALSE(o.damage->reason.empty()) << c.what;
        EXPECT_TRUE(o.converted) << c.what << ": what came before the damage is written";
    }
}

TEST(PipelineStages, ALockedDocumentIsUnlockedThenJudgedByItsUnlockedBytes) {
    const Bytes letter = test::ShortLetter();
    // Opens a fresh document for each attempt, so nothing left by a refused Unlock can affect the
    // next one. The Outcome is local, which keeps Open's result apart from the one Unlock fills
    // in.
    const auto open = [&](OpenedDocument &document) {
        Outcome o;
        EXPECT_TRUE(Open(std::make_shared<MemoryByteSource>(test::Locked(letter, "secret")), "-",
                         {}, document, o))
            << o.why;
        EXPECT_TRUE(document.lock.locked);
    };
    // Unlock is given passwords in the form PasswordFromCommandLine returns, not the typed text.
    // They are named locals because the table and the policy hold pointers to them.
    const std::string right = PasswordFromCommandLine("secret");
    const std::string wrong = PasswordFromCommandLine("sesame");
    const struct {
        const char *what;
        const std::string *password;
        Status status;
        Fault fault;
    } refused[] = {
        {"no password", nullptr, Status::kRefused, Fault::kLocked},
        {"a wrong password", &wrong, Status::kFailed, Fault::kWrongPassword},
    };
    // A null password is a refusal and a wrong one is a failure, so a caller can tell "ask for a
    // password" from "ask again". Neither may leave the document marked as unlocked.
    for (const auto &c : refused) {
        OpenedDocument document;
        open(document);
        Outcome o;
        EXPECT_FALSE(Unlock(document, c.password, o)) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(o.fault, c.fault) << c.what;
        EXPECT_FALSE(document.unlocked) << c.what;
    }
    OpenedDocument document;
    open(document);
    Outcome o;
    // The order matters: Judge is to see the unlocked bytes, so Unlock must succeed first, and the
    // test stops here if it does not.
    ASSERT_TRUE(Unlock(document, &right, o)) << o.why;
    JudgePolicy policy;
    policy.password = &right;
    ASSERT_TRUE(Judge(document, policy, o)) << o.why;
    EXPECT_TRUE(o.identified);
    EXPECT_TRUE(o.bid.locked) << "judged as the locked document it is: " << o.bid.verdict;
    EXPECT_TRUE(o.bid.isMacWordPerfect1) << o.bid.verdict;
    // What the filter would read is the document as it was before it was locked.
    Bytes read(letter.size() + 1);
    // The buffer has one byte more than the letter, so surplus bytes at the end would show. The
    // argument is evaluated before resize runs: the full buffer is filled, then cut to the count
    // returned. For a letter of n bytes, a count of n can match and n + 1 cannot.
    read.resize(document.Readable().PeekBytes(0, read.data(), read.size()));
    EXPECT_EQ(read, letter);
}

TEST(PipelineStages, WhatOpenFoundNothingReadableInIsStillJudgedForIdentify) {
    test::MacFile file;
    file.dataFork = test::ShortLetter();
    OpenedDocument document;
    Outcome o;
    // An AppleDouble header file carries no data fork, so Open has no document to offer. It must
    // still leave enough in the OpenedDocument for Judge to name the format.
    EXPECT_FALSE(Open(std::make_shared<MemoryByteSource>(test::ToAppleDouble(file)), "._Letter", {},
                      document, o));
    EXPECT_EQ(o.fault, Fault::kNothingInside);
    JudgePolicy identify;
    identify.always = true;
    identify.force = true;
    // A second Outcome, so that the fault checked below is the one Judge reports and not a
    // leftover from Open.
    Outcome judged;
    EXPECT_FALSE(Judge(document, identify, judged));
    EXPECT_EQ(judged.fault, Fault::kNothingInside);
    EXPECT_TRUE(judged.identified);
    EXPECT_EQ(judged.bid.otherFormat, "AppleDouble header file");
}

TEST(Registry, EveryOutputKindHasItsSinkAndIsFoundByItsName) {
    size_t count = 0;
    const OutputKindRow *rows = OutputKinds(&count);
    // Pins the size of the registry: a new output kind has to be counted here, and is then covered
    // by the loop.
    ASSERT_EQ(count, 6u);
    for (size_t i = 0; i < count; ++i) {
        const OutputKindRow &row = rows[i];
        SCOPED_TRACE(row.name);
        // Addresses are compared, not contents: both lookups must lead to the table's own row.
        EXPECT_EQ(FindOutputKind(row.name), &row);
        EXPECT_EQ(&OutputKindOf(row.kind), &row);
        PipelineOptions options;
        options.kind = row.kind;
        std::ostringstream out;
        const Outcome o =
            ConvertSource(test::LoadedFilter(),
                          std::make_shared<MemoryByteSource>(test::ShortLetter()), out, options);
        // Pictures are unsupported here in every build, the zip-based kind only where
        // MWP1_HAVE_ODT is 0. The macro must have a value, since it is used in an expression.
        if (row.kind == OutputKind::kPictures || (row.kind == OutputKind::kOdt && !MWP1_HAVE_ODT)) {
            // No sink to hand the pictures to, or no zip writer in this build.
            EXPECT_EQ(o.fault, Fault::kUnsupported);
            continue;
        }
        EXPECT_TRUE(o.ok()) << o.why;
        EXPECT_FALSE(out.str().empty());
    }
    // An unknown name gives null, with no fallback to a default kind.
    EXPECT_EQ(FindOutputKind("pdf"), nullptr);
}

}  // namespace
}  // namespace mwp1::host
