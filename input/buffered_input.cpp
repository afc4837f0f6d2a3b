// BufferedInput over the host's file object: creation, fills, numbers, skips and repositions.
//
// Each fill makes its host calls in one fixed order: query, tell, seek (only when the host's
// position differs from the one needed), read. Nothing else here calls the host but InputSeek,
// which always uses the 32-bit seek.
#include "input/buffered_input.h"

#include <cstring>

#include "input/host_file_calls.h"
#include "mwp1/hostutil.h"
#include "platform/heap.h"

namespace mwp1 {
namespace {

// Option 111 is a kilobyte count. A count of 0, or one whose byte size does not fit in 32 bits,
// would give an empty or undersized buffer and make every document look empty: such values
// fall back to the default.
uint32_t ReadBufferSize() {
    uint32_t area[4] = {0, 0, 0, 0};
    if (UTGetGlobalOption(UT_OPTION_READ_BUFFER_KB, area, sizeof area) != 0) {
        return kDefaultBufferSize;
    }
    const uint32_t kilobytes = area[0];
    if (kilobytes == 0 || kilobytes > (UINT32_MAX >> 10)) {
        return kDefaultBufferSize;
    }
    return kilobytes << 10;
}

// Brings the host's position to bufferStart, with the operations the query chose.
void PositionHostAtBufferStart(BufferedInput *input, bool use64) {
    HostFile *file = input->hostFile;
    const auto wanted = static_cast<uint64_t>(input->bufferStart);
    if (use64) {
        uint64_t position = 0;
        HostTell64(file, &position);
        if (position != wanted) {
            HostSeek64(file, wanted);
        }
    } else {
        uint32_t position = 0;
        HostTell(file, &position);
        if (position != static_cast<uint32_t>(wanted) || (wanted >> 32) != 0) {
            HostSeek(file, static_cast<uint32_t>(wanted));
        }
    }
}

// Drops delivered bytes at and past the data's end.
void TrimToDataEnd(BufferedInput *input) {
    if (input->dataEnd == 0) {
        return;
    }
    const int64_t end = input->dataEnd;
    if (input->bufferStart + input->bytesInBuffer > end) {
        input->bytesInBuffer =
            input->bufferStart >= end ? 0 : static_cast<uint32_t>(end - input->bufferStart);
    }
}

}  // namespace

BufferedInput *InputCreate(HostFile *file) {
    const uint32_t size = ReadBufferSize();
    auto *input = static_cast<BufferedInput *>(HeapAllocate(sizeof(BufferedInput)));
    if (input == nullptr) {
        return nullptr;
    }
    input->buffer = static_cast<uint8_t *>(HeapAllocate(size));
    if (input->buffer == nullptr) {
        HeapRelease(input);
        return nullptr;
    }
    // A host that reports more bytes than it wrote makes the filter hand out bytes of the buffer
    // it never filled: those must be zeros (ignored bytes), not what an earlier owner of the
    // memory left there.
    std::memset(input->buffer, 0, size);
    input->bufferSize = size;
    input->bufferStart = 0;
    input->bytesInBuffer = 0;
    input->bytesLeft = 0;
    input->nextByte = input->buffer;
    input->hostFile = file;
    input->dataEnd = 0;
    return input;
}

HostFile *InputDestroy(BufferedInput *input) {
    HostFile *file = input->hostFile;
    HeapRelease(input->buffer);
    HeapRelease(input);
    return file;
}

uint16_t InputFill(BufferedInput *input) {
    HostFile *file = input->hostFile;
    const bool use64 = HostQuery(file, VW_HOSTFILE_QUERY_USE64, 0) == 0;
    input->bufferStart += input->bytesInBuffer;
    PositionHostAtBufferStart(input, use64);
    if (HostRead(file, input->buffer, input->bufferSize, &input->bytesInBuffer) != 0) {
        input->bytesInBuffer = 0;  // a failed read is the end of the data, here and now
    }
    // A host that reports more bytes than it was asked for would make the buffer hand out bytes
    // that are not there; believe only what fits.
    if (input->bytesInBuffer > input->bufferSize) {
        input->bytesInBuffer = input->bufferSize;
    }
    TrimToDataEnd(input);
    input->nextByte = input->buffer + 1;
    if (input->bytesInBuffer == 0) {
        input->bytesLeft = -1;
        return kEndMarker;
    }
    input->bytesLeft = static_cast<int32_t>(input->bytesInBuffer - 1);
    return input->buffer[0];
}

uint32_t InputGetLong(BufferedInput *input) {
    // Each byte is sign-extended from its 16-bit result, so one end marker sets every bit.
    auto next = [input] {
        return static_cast<
            uint32_t>(static_cast<int32_t>(static_cast<int16_t>(InputGetByte(input))));
    };
    uint32_t value = next();
    for (int i = 0; i < 3; ++i) {
        value = (value << 8) | next();
    }
    return value;
}

int16_t InputGetTwips(BufferedInput *input) {
    const uint16_t high = InputGetByte(input);
    const uint16_t low = InputGetByte(input);
    // The end marker counts as 0xFF in the high byte and as -1 in the low one.
    const int32_t points = static_cast<int32_t>((high & 0xFFu) << 8) + static_cast<int16_t>(low);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(points) * 20u));
}

int16_t InputSkipAcrossFills(BufferedInput *input, uint16_t count) {
    uint32_t remaining = count;
    while (remaining > 0) {
        // Equivalent to skipping byte by byte: whole runs of buffered bytes go at once, and each
        // byte past the buffer costs one fill whose result is dropped, up to the end of the data.
        if (input->bytesLeft > 0) {
            const uint32_t run = remaining < static_cast<uint32_t>(input->bytesLeft)
                                     ? remaining
                                     : static_cast<uint32_t>(input->bytesLeft);
            input->bytesLeft -= static_cast<int32_t>(run);
            input->nextByte += run;
            remaining -= run;
            continue;
        }
        --input->bytesLeft;
        InputFill(input);
        --remaining;
        if (input->bytesLeft < 0) {
            // The host has no more data: every further byte would be one more fill at the same
            // position with the same answer. A count that runs past the end (a damaged
            // footnote's item counts reach 393,210 bytes) must not cost a host read per byte.
            return 0;
        }
    }
    return 0;
}

uint32_t InputTell(const BufferedInput *input) {
    return static_cast<uint32_t>(input->bufferStart) + input->bytesInBuffer -
           static_cast<uint32_t>(input->bytesLeft);
}

int16_t InputSeek(BufferedInput *input, uint32_t position) {
    const int64_t target = position;
    const int64_t bufferEnd = input->bufferStart + input->bytesInBuffer;
    if (input->bufferStart <= target && target < bufferEnd) {
        input->bytesLeft = static_cast<int32_t>(bufferEnd - target);
        input->nextByte = input->buffer + (target - input->bufferStart);
        return 0;
    }
    input->bytesInBuffer = 0;
    input->bytesLeft = 0;
    const int32_t result = HostSeek(input->hostFile, position);
    // Recorded whether or not the host moved: the next fill compares and seeks again.
    input->bufferStart = target;
    return result != 0 ? -1 : 0;
}

void InputSetDataEnd(BufferedInput *input, uint32_t end) {
    input->dataEnd = end;
    if (end == 0 || input->bytesLeft < 0) {
        return;
    }
    // Bytes already buffered past the bound must not be handed out either.
    const int64_t bufferEnd = input->bufferStart + input->bytesInBuffer;
    if (bufferEnd <= static_cast<int64_t>(end)) {
        return;
    }
    const int64_t next = bufferEnd - input->bytesLeft;
    if (next >= static_cast<int64_t>(end)) {
        input->bytesInBuffer = static_cast<uint32_t>(next - input->bufferStart);
        input->bytesLeft = 0;  // the next fill starts at `next`, at or past the bound
    } else {
        input->bytesInBuffer = static_cast<uint32_t>(end - input->bufferStart);
        input->bytesLeft = static_cast<int32_t>(end - next);
    }
}

}  // namespace mwp1
