// The input layer over the host file object: the exact host calls of each fill, numbers,
// skips, positions and repositions, and every way a host file can misbehave.
#include <gtest/gtest.h>

#include "input/buffered_input.h"
#include "mwp1/hostutil.h"
#include "testkit/host_file_double.h"

namespace mwp1::test {
namespace {

using Log = std::vector<std::string>;

// An input over `bytes` with a buffer of `kilobytes` KB.
struct Fixture {
    // Declared before `input`, so it is built first and InputCreate gets a live host file; it is
    // destroyed after the destructor body has let go of the input.
    HostFileDouble file;
    BufferedInput *input;
    explicit Fixture(std::vector<uint8_t> bytes, uint32_t kilobytes = 2) : file(std::move(bytes)) {
        // The option is global, so it is set only around InputCreate, whose buffer keeps the size
        // chosen here. Left set, it would leak into tests that rely on the default 2048 bytes.
        UTSetGlobalOption(UT_OPTION_READ_BUFFER_KB, kilobytes);
        input = InputCreate(file.file());
        UTClearGlobalOption(UT_OPTION_READ_BUFFER_KB);
    }
    ~Fixture() { InputDestroy(input); }
};

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    // Stored modulo 256: byte 0 is 1, byte 4 is 29, byte 37 is 260 - 256 = 4. As 7 is odd, the
    // pattern repeats only every 256 bytes, so a read from a slightly wrong offset shows.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// One complete fill of a 1 KB buffer when the host already stands where the input wants to read. A
// seek joins it, between tell and read, only when tell disagrees.
const Log kFill = {"query(24,0)", "tell", "read(1024)"};

TEST(BufferedInput, CreationReadsNothingAndDestroyHandsTheFileBack) {
    HostFileDouble file(Counting(10));
    BufferedInput *input = InputCreate(file.file());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->bufferSize, 2048u);
    EXPECT_TRUE(file.log.empty());
    // The input gives back the same host file pointer it was created with, and the empty log below
    // shows that destroying it makes no host call either.
    EXPECT_EQ(InputDestroy(input), file.file());
    EXPECT_TRUE(file.log.empty());
}

TEST(BufferedInput, EmptyFileEndsAtOnceAndTellsOne) {
    Fixture f({}, 1);
    EXPECT_EQ(InputGetByte(f.input), kEndMarker);
    // The read that met the end still counts as one byte taken, so the position is 1 although the
    // file has none.
    EXPECT_EQ(InputTell(f.input), 1u);
    EXPECT_EQ(f.file.log, kFill);
}

TEST(BufferedInput, FileOfExactlyOneBufferFillsAgainAtItsSize) {
    Fixture f(Counting(1024), 1);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(InputGetByte(f.input), Counting(1024)[i]);
    EXPECT_EQ(f.file.log, kFill);
    f.file.ClearLog();
    EXPECT_EQ(InputGetByte(f.input), kEndMarker);
    EXPECT_EQ(f.input->bufferStart, 1024);
    EXPECT_EQ(f.file.log, kFill);  // the host stands at 1024 already: no seek
    // Every further read makes a whole fill at the same place.
    f.file.ClearLog();
    // Only the first of the next two reads has to seek. Its empty read leaves the host at 1024, so
    // the second finds it in place.
    f.file.position = 0;  // the host moved meanwhile
    EXPECT_EQ(InputGetByte(f.input), kEndMarker);
    EXPECT_EQ(InputGetByte(f.input), kEndMarker);
    const Log twice = {"query(24,0)", "tell", "seek(0,1024)", "read(1024)",
                       "query(24,0)", "tell", "read(1024)"};
    EXPECT_EQ(f.file.log, twice);
}

TEST(BufferedInput, ShortReadsContinueRightAfterWhatWasDelivered) {
    Fixture f(Counting(10), 1);
    // Caps each host read at 3 bytes though 1024 are asked for; a short count must not be taken
    // for the end of the file.
    f.file.maxDelivery = 3;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(InputGetByte(f.input), Counting(10)[i]) << i;
    EXPECT_EQ(InputGetByte(f.input), kEndMarker);
    EXPECT_EQ(f.file.reads, 5);  // 3 + 3 + 3 + 1, then 0
}

TEST(BufferedInput, HostMovedBetweenFillsIsSeekedBack) {
    Fixture f(Counting(10), 1);
    f.file.maxDelivery = 4;
    f.file.moveBetweenReadsTo = 0;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(InputGetByte(f.input), Counting(10)[i]) << i;
    // Entries 0 to 2 are the first fill and 3 is the second one's query, so 4 and 5 are its tell
    // and the seek back to byte 4, right after the four delivered.
    EXPECT_EQ(f.file.log[4], "tell");
    EXPECT_EQ(f.file.log[5], "seek(0,4)");
}

TEST(BufferedInput, SixtyFourBitOperationsWhenTheQueryAnswersZero) {
    Fixture f(Counting(10), 1);
    f.file.use64 = true;
    f.file.maxDelivery = 4;
    // The first fill holds bytes 0 to 3. One get and a skip of 3 use them up, so the next get must
    // fill at 4 while the host stands at 9.
    f.file.moveBetweenReadsTo = 9;
    EXPECT_EQ(InputGetByte(f.input), 1);
    InputSkip(f.input, 3);
    EXPECT_EQ(InputGetByte(f.input), Counting(10)[4]);
    // clang-format off
    const Log expected = {"query(24,0)", "tell64", "read(1024)",
                          "query(24,0)", "tell64", "seek64(0,4)", "read(1024)"};
    // clang-format on
    EXPECT_EQ(f.file.log, expected);
}

TEST(BufferedInput, FailedReadIsTheEndAndIsAskedAgain) {
    Fixture f(Counting(10), 1);
    // Only the host's first read fails; the retry is its second and succeeds.
    f.file.failingReads = {0};
    EXPECT_EQ(InputGetByte(f.input), kEndMarker);
    EXPECT_EQ(f.input->bytesInBuffer, 0u);  // the garbage count the host wrote is dropped
    EXPECT_EQ(f.input->bytesLeft, -1);
    EXPECT_EQ(InputGetByte(f.input), 1);  // same position, host delivers now
}

TEST(BufferedInput, HostReportingMoreThanAskedIsBelievedOnlyUpToTheBuffer) {
    Fixture f(Counting(10), 1);
    // Claims success and a huge count without writing a byte, so the value returned by
    // InputGetByte below is not checked. Only the clamp to the 1024-byte buffer matters: it keeps
    // later reads from running past the buffer.
    f.file.ops.read = [](HostFile *, void *, uint32_t, uint32_t *delivered) -> int32_t {
        *delivered = 0xFFFFFFF0u;
        return 0;
    };
    InputGetByte(f.input);
    EXPECT_EQ(f.input->bytesInBuffer, 1024u);
}

TEST(BufferedInput, SeekInsideTheBufferCostsNoHostCall) {
    Fixture f(Counting(100), 1);
    // The buffer then holds bytes 0 to 49, which makes 49 the last offset reachable without the
    // host and 50 the first that needs it.
    f.file.maxDelivery = 50;
    InputGetByte(f.input);
    f.file.ClearLog();
    EXPECT_EQ(InputSeek(f.input, 49), 0);
    EXPECT_EQ(InputGetByte(f.input), Counting(100)[49]);
    EXPECT_EQ(InputSeek(f.input, 0), 0);
    EXPECT_EQ(InputGetByte(f.input), Counting(100)[0]);
    EXPECT_TRUE(f.file.log.empty());
    // Just past the buffered data: one 32-bit host seek, then the next read fills from there.
    EXPECT_EQ(InputSeek(f.input, 50), 0);
    // InputSeek moves the host itself, without query or tell; those belong to the fill that
    // follows.
    EXPECT_EQ(f.file.log, Log{"seek(0,50)"});
    EXPECT_EQ(InputGetByte(f.input), Counting(100)[50]);
    // Tell, then seek to it: same next byte, no host call.
    InputGetByte(f.input);
    f.file.ClearLog();
    const uint32_t here = InputTell(f.input);
    // Bytes 50 and 51 were taken since the seek, and the buffer now holds 50 to 99, so 52 is
    // inside it.
    EXPECT_EQ(here, 52u);
    EXPECT_EQ(InputSeek(f.input, here), 0);
    EXPECT_EQ(InputGetByte(f.input), Counting(100)[52]);
    EXPECT_TRUE(f.file.log.empty());
}

TEST(BufferedInput, RefusedSeekReportsAndSeeksAgainBeforeTheNextRead) {
    Fixture f(Counting(100), 1);
    f.file.refuseSeeks = true;
    EXPECT_EQ(InputSeek(f.input, 60), -1);
    // The wanted position is kept even though the host refused. The next fill compares it with the
    // host's tell, still 0, and so seeks again.
    EXPECT_EQ(f.input->bufferStart, 60);
    EXPECT_EQ(InputTell(f.input), 60u);
    f.file.refuseSeeks = false;
    f.file.ClearLog();
    EXPECT_EQ(InputGetByte(f.input), Counting(100)[60]);
    EXPECT_EQ(f.file.log, (Log{"query(24,0)", "tell", "seek(0,60)", "read(1024)"}));
}

TEST(BufferedInput, NumbersAndPointValues) {
    struct LongCase {
        std::vector<uint8_t> bytes;
        uint32_t value;
    };
    // The high byte comes first: 0, 0, 1, 2 is 1 * 256 + 2 = 258. A number cut short by the end
    // reads as all ones, whatever bytes came before.
    for (const LongCase &c :
         {LongCase{{0, 0, 1, 2}, 258}, LongCase{{0xFF, 0xFF, 0xFF, 0xFE}, 0xFFFFFFFE},
          LongCase{{0x12, 0x34}, 0xFFFFFFFF}}) {
        Fixture f(c.bytes, 1);
        EXPECT_EQ(InputGetLong(f.input), c.value);
    }
    struct TwipsCase {
        std::vector<uint8_t> bytes;
        int16_t value;
    };
    // A 16-bit value, high byte first, times 20 and wrapped to int16_t. 0x0666 is 1638, giving
    // 32760; 0x0667 gives 32780, which wraps to -32756. A missing low byte counts as -1 and is
    // added, not masked: 0 - 1 times 20 is -20. With both missing, the high byte counts as 0xFF,
    // so 65279 * 20 wraps to -5140.
    for (const TwipsCase &c : {TwipsCase{{0x00, 0x48}, 1440}, TwipsCase{{0x06, 0x66}, 32760},
                               TwipsCase{{0x06, 0x67}, -32756}, TwipsCase{{0xFF, 0xFF}, -20},
                               TwipsCase{{0x00}, static_cast<int16_t>(-20)},
                               TwipsCase{{}, static_cast<int16_t>(((0xFF << 8) - 1) * 20)}}) {
        Fixture f(c.bytes, 1);
        EXPECT_EQ(InputGetTwips(f.input), c.value);
    }
}

TEST(BufferedInput, SkipMatchesByteByByteReadingAcrossFills) {
    Fixture f(Counting(3000), 1);
    // Fills start at 0, 700 and 1400, so the skip of 1500 crosses two of them and stops inside the
    // third.
    f.file.maxDelivery = 700;
    EXPECT_EQ(InputSkip(f.input, 0), 0);
    EXPECT_TRUE(f.file.log.empty());
    InputSkip(f.input, 1500);
    EXPECT_EQ(InputTell(f.input), 1500u);
    EXPECT_EQ(InputGetByte(f.input), Counting(3000)[1500]);
    InputSkip(f.input, 0xFFFF);  // runs off the end; every byte past it is one fill
    EXPECT_EQ(InputGetByte(f.input), kEndMarker);
}

TEST(BufferedInput, DataEndBoundsWhatIsHandedOut) {
    Fixture f(Counting(100), 1);
    // Filling before the bound is set shows that InputSetDataEnd also cuts off bytes already in
    // the buffer: 10 to 99 are there but no longer handed out.
    EXPECT_EQ(InputGetByte(f.input), 1);  // the whole file is buffered
    InputSetDataEnd(f.input, 10);
    for (int i = 1; i < 10; ++i) ASSERT_EQ(InputGetByte(f.input), Counting(100)[i]);
    EXPECT_EQ(InputGetByte(f.input), kEndMarker);
    EXPECT_EQ(InputSeek(f.input, 5), 0);  // before the bound: still readable
    EXPECT_EQ(InputGetByte(f.input), Counting(100)[5]);
    // The seek itself still succeeds; the bound shows only at the next read.
    EXPECT_EQ(InputSeek(f.input, 50), 0);  // past it: the end
    EXPECT_EQ(InputGetByte(f.input), kEndMarker);
}

}  // namespace
}  // namespace mwp1::test
