// The conversion library's C API: what each status means, from a document in memory; the
// damage's place; cancelling; a failing write; a refused conversion leaving an output path as it
// was; identification; conversions on several threads at once.
#include <gtest/gtest.h>
#include <mwp1/mwp1.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testkit/document_builder.h"
#include "testkit/scratch_folder.h"

namespace {

using mwp1::test::Bytes;
using mwp1::test::DocumentBuilder;

// Reads the sample byte for byte: binary mode and the stream buffer iterator keep white space and
// line ends as they are. A file that can't be opened gives empty Bytes rather than an error, so a
// test that needs the letter has to notice that itself.
Bytes Letter() {
    std::ifstream in(MWP1_SAMPLES_DIR "/letter.wp", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Converted {
    int status;
    mwp1_result result;
    std::string output;
};

// Runs one conversion from memory to memory and gathers all it gives back. The output pointer
// starts null, so when no output was handed over the string stays empty.
Converted ToMemory(const Bytes &input, int format, const mwp1_options *options = nullptr) {
    Converted c{};
    void *output = nullptr;
    size_t size = 0;
    c.status = mwp1_convert_memory_to_memory(input.data(), input.size(), format, &output, &size,
                                             options, &c.result);
    // Copied by its size, so zero bytes in a binary format are kept, and copied before the
    // library's buffer is released.
    if (output) c.output.assign(static_cast<const char *>(output), size);
    mwp1_free(output);
    return c;
}

// The defaults go in first so that they can't overwrite the password. Only the pointer is stored:
// the caller's string must outlive the options, as the literals used here do.
mwp1_options WithPassword(const char *password) {
    mwp1_options options;
    mwp1_options_init(&options);
    options.password = password;
    return options;
}

TEST(Library, EachFaultHasItsStatusAndMessage) {
    const Bytes letter = Letter();
    // Locked with a capital S but opened below with "sesame": the case of the password's letters
    // must not matter.
    const Bytes locked = mwp1::test::Locked(letter, "Sesame");
    const Bytes notes(300, 'a');
    mwp1_options wrong = WithPassword("open");
    mwp1_options lowerCase = WithPassword("sesame");
    mwp1_options level = WithPassword(nullptr);
    // One past 9, zlib's highest level.
    level.compression = 10;
    const std::string letterText = ToMemory(letter, MWP1_FORMAT_TEXT).output;
    // Stops here if the sample could not be read or converted; otherwise an empty text would serve
    // as the standard for the cases below.
    ASSERT_NE(letterText.find("Thank you for your letter"), std::string::npos);
    struct Case {
        const char *name;
        Bytes input;
        int format;
        const mwp1_options *options;
        int status;
        const char *message;  // a part of the result's message
    } cases[] = {
        {"a document", letter, MWP1_FORMAT_TEXT, nullptr, MWP1_OK, ""},
        {"an empty input", {}, MWP1_FORMAT_TEXT, nullptr, MWP1_ERROR_REFUSED, "is empty"},
        {"plain text", notes, MWP1_FORMAT_HTML, nullptr, MWP1_ERROR_NOT_DOCUMENT,
         "not a Mac WordPerfect 1.0 document"},
        {"locked, no password", locked, MWP1_FORMAT_TEXT, nullptr, MWP1_ERROR_LOCKED, "password"},
        {"locked, wrong password", locked, MWP1_FORMAT_TEXT, &wrong, MWP1_ERROR_PASSWORD,
         "password"},
        {"locked, its password", locked, MWP1_FORMAT_TEXT, &lowerCase, MWP1_OK, ""},
        {"an unknown format", letter, 9, nullptr, MWP1_ERROR_ARGUMENT, "unknown output format"},
        // Checked with the options, whatever the format and whether this build writes ODT.
        {"a compression level past zlib's", letter, MWP1_FORMAT_TEXT, &level, MWP1_ERROR_ARGUMENT,
         "compression level"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Converted got = ToMemory(c.input, c.format, c.options);
        EXPECT_EQ(got.status, c.status) << mwp1_strerror(got.status) << ": " << got.result.message;
        EXPECT_EQ(got.result.status, c.status);
        // An empty expected message is found at position 0 of any string, so the MWP1_OK cases
        // leave the message unchecked.
        EXPECT_NE(std::string(got.result.message).find(c.message), std::string::npos)
            << got.result.message;
        // The unlocked copy must give the very text of the letter that was never locked.
        if (c.status == MWP1_OK) {
            EXPECT_EQ(got.output, letterText);
        }
        EXPECT_STRNE(mwp1_strerror(c.status), "unknown status");
    }
}

TEST(Library, DamageKeepsTheTextBeforeItAndSaysWhere) {
    DocumentBuilder damaged;
    damaged.Font(3).CharSize(12).Byte(0x9D).Text("Kept text.").Byte(0x9C).Paragraph();
    damaged.Raw({0xFB, 0, 2, 0x00}).Text("Never reached.").Paragraph();
    // With force set, a damaged document still yields output, but the status is MWP1_DAMAGED and
    // not MWP1_OK, so a caller can tell partial text from whole.
    mwp1_options force;
    mwp1_options_init(&force);
    force.force = 1;
    const Converted got = ToMemory(damaged.Build(), MWP1_FORMAT_TEXT, &force);
    EXPECT_EQ(got.status, MWP1_DAMAGED);
    EXPECT_STREQ(got.result.damage_in, "document");
    // Depends on the bytes built ahead of the damage: changing the font, size or text there can
    // move it.
    EXPECT_EQ(got.result.damage_offset, 23);
    EXPECT_NE(std::string(got.result.message).find("code 0xFB"), std::string::npos);
    EXPECT_NE(got.output.find("Kept text."), std::string::npos);
    EXPECT_EQ(got.output.find("Never reached."), std::string::npos);
}

// Shared between a test and its progress callback through the options' user pointer.
struct Watch {
    int calls = 0;
    int cancelAt = -1;  // the call that answers "stop"; -1 never
    uint64_t size = 0;
};

int Watched(uint64_t /*bytesRead*/, uint64_t size, void *user) {
    Watch *w = static_cast<Watch *>(user);
    w->size = size;
    // Compares the count before raising it, so calls are numbered from 0: with cancelAt 0 the
    // first call returns 0, which means stop, and leaves calls at 1. With -1 no call matches, as
    // the count starts at 0 and goes up.
    return w->calls++ == w->cancelAt ? 0 : 1;
}

TEST(Library, ProgressIsToldTheSizeAndCanCancel) {
    const Bytes letter = Letter();
    for (int format : {MWP1_FORMAT_TEXT, MWP1_FORMAT_ODT}) {
        if (!mwp1_has_format(format)) continue;
        Watch watch;
        mwp1_options options;
        mwp1_options_init(&options);
        options.progress = &Watched;
        options.progress_user = &watch;
        EXPECT_EQ(ToMemory(letter, format, &options).status, MWP1_OK);
        EXPECT_GT(watch.calls, 0);
        EXPECT_EQ(watch.size, letter.size());
        // The options still point at this same object, so resetting it in place is enough for the
        // second run. cancelAt must be set after the reset, which puts it back to -1.
        watch = Watch{};
        watch.cancelAt = 0;
        const Converted got = ToMemory(letter, format, &options);
        EXPECT_EQ(got.status, MWP1_CANCELLED) << format;
        EXPECT_EQ(watch.calls, 1) << "asked again after it said stop";
    }
}

// Zero tells the library that the write failed; a callback that took the data returns non-zero.
int RefuseWrite(const void *, size_t, void *) { return 0; }

TEST(Library, AFailingWriteIsAnOutputError) {
    const Bytes letter = Letter();
    mwp1_result result;
    EXPECT_EQ(mwp1_convert_memory_to_callback(letter.data(), letter.size(), MWP1_FORMAT_HTML,
                                              &RefuseWrite, nullptr, nullptr, &result),
              MWP1_ERROR_OUTPUT);
    EXPECT_EQ(result.status, MWP1_ERROR_OUTPUT);
}

TEST(Library, ARefusedConversionLeavesTheOutputPathAsItWas) {
    namespace fs = std::filesystem;
    const mwp1::test::ScratchFolder scratch("library");
    const fs::path dir = scratch.path();
    const fs::path out = dir / "out.html";
    // The unnamed stream is destroyed at the end of this statement, so the text is written and the
    // file closed before the conversion starts.
    std::ofstream(out) << "earlier";
    const Bytes locked = mwp1::test::Locked(Letter(), "Sesame");
    mwp1_result result;
    EXPECT_EQ(mwp1_convert_memory_to_path(locked.data(), locked.size(), MWP1_FORMAT_HTML,
                                          out.c_str(), nullptr, &result),
              MWP1_ERROR_LOCKED);
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
    // Counts the folder's entries: only out.html may be there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "a temporary file was left beside the output";
    const mwp1_options password = WithPassword("Sesame");
    EXPECT_EQ(mwp1_convert_memory_to_path(locked.data(), locked.size(), MWP1_FORMAT_HTML,
                                          out.c_str(), &password, &result),
              MWP1_OK);
    // The same call with the password does replace the file. Only the length is compared, with
    // that of the unlocked letter converted in memory.
    EXPECT_EQ(fs::file_size(out), ToMemory(Letter(), MWP1_FORMAT_HTML).output.size());
}

TEST(Library, IdentifiesWrappersLocksAndUnreadablePaths) {
    mwp1_identification id;
    ASSERT_EQ(mwp1_identify_path(MWP1_SAMPLES_DIR "/macbinary.wp", nullptr, &id), MWP1_OK);
    EXPECT_TRUE(id.is_document);
    EXPECT_GE(id.score, 50);
    EXPECT_EQ(id.wrapper, MWP1_WRAPPER_MACBINARY);
    EXPECT_TRUE(id.mac.present);
    EXPECT_GT(id.reason_count, 0);
    EXPECT_NE(std::string(id.verdict).find("MacBinary"), std::string::npos) << id.verdict;

    const Bytes locked = mwp1::test::Locked(Letter(), "Sesame");
    ASSERT_EQ(mwp1_identify_memory(locked.data(), locked.size(), "sesame", &id), MWP1_OK);
    EXPECT_TRUE(id.locked);
    EXPECT_TRUE(id.is_document) << id.verdict;
    EXPECT_STREQ(id.unlocked_by, "the password given");

    const std::string text(400, 'x');
    // Identifying something that is no document succeeds, and the answer is in is_document;
    // converting such input instead fails with MWP1_ERROR_NOT_DOCUMENT.
    ASSERT_EQ(mwp1_identify_memory(text.data(), text.size(), nullptr, &id), MWP1_OK);
    EXPECT_FALSE(id.is_document);

    EXPECT_EQ(mwp1_identify_path("/nonexistent/file.wp", nullptr, &id), MWP1_ERROR_OPEN);
    EXPECT_EQ(mwp1_identify_path(nullptr, nullptr, &id), MWP1_ERROR_ARGUMENT);
}

TEST(Library, SeparateConversionsOnSeparateThreadsAgree) {
    const Bytes letter = Letter();
    const std::string expected = ToMemory(letter, MWP1_FORMAT_RTF).output;
    // Sized before any thread starts: each thread holds a reference to its own element, which
    // growing the vector would leave dangling.
    std::vector<std::string> outputs(8);
    std::vector<std::thread> threads;
    for (std::string &output : outputs) {
        // The capture refers to the vector's element, not to the loop's variable, so it stays
        // valid after the loop moves on. The letter is shared but only read.
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) output = ToMemory(letter, MWP1_FORMAT_RTF).output;
        });
    }
    // All threads must have ended before their strings are read. Each string holds the last of its
    // thread's ten results.
    for (std::thread &t : threads) t.join();
    for (const std::string &output : outputs) EXPECT_EQ(output, expected);
}

TEST(Library, VersionMatchesTheHeader) {
    // The macros are compiled into this test while the functions answer from the library, so a
    // header and library that don't belong together show up here.
    EXPECT_EQ(mwp1_version(), MWP1_VERSION_NUMBER);
    EXPECT_EQ(std::string(mwp1_version_string()), std::to_string(MWP1_VERSION_MAJOR) + "." +
                                                      std::to_string(MWP1_VERSION_MINOR) + "." +
                                                      std::to_string(MWP1_VERSION_PATCH));
}

}  // namespace
