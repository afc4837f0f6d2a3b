// BufferedInput: the read buffer over the host's file object.
//
// Entry assumptions of the hot path: between operations either 0 <= bytesLeft <= bytesInBuffer
// <= bufferSize with nextByte at the next buffered byte, or bytesLeft == -1 and bytesInBuffer == 0
// at the end of the data. InputGetByte is then a decrement, a sign test and a pointer step;
// everything that talks to the host (InputFill) is out of line.
#pragma once

#include <cstdint>

#include "mwp1/filter_abi.h"

// The byte read touches only bytesLeft and nextByte, both within the first 24 bytes; the fields
// after them serve the fills and repositions.
struct BufferedInput {
    int32_t bytesLeft;        // buffered bytes not yet handed out; -1 at the end of the data
    uint32_t bytesInBuffer;   // bytes the last host read delivered (the host writes it directly)
    int64_t bufferStart;      // file position of buffer[0]
    const uint8_t *nextByte;  // next buffered byte to hand out
    HostFile *hostFile;       // not owned; handed back by InputDestroy
    uint8_t *buffer;          // owned
    uint32_t bufferSize;      // capacity; every host read asks for this many bytes
    uint32_t dataEnd;         // 0, or the position at which the data ends (a MacBinary data fork)
};

namespace mwp1 {

constexpr uint16_t kEndMarker = 0xFFFF;        // InputGetByte at the end or after a failed read
constexpr uint32_t kDefaultBufferSize = 2048;  // when option 111 has no usable value

BufferedInput *InputCreate(HostFile *file);
HostFile *InputDestroy(BufferedInput *input);

uint16_t InputFill(BufferedInput *input);

inline uint16_t InputGetByte(BufferedInput *input) {
    if (--input->bytesLeft < 0) {
        return InputFill(input);
    }
    return *input->nextByte++;
}

uint32_t InputGetLong(BufferedInput *input);
int16_t InputGetTwips(BufferedInput *input);
// Skipping within the buffered bytes is inline; a skip that reaches past them goes out of line.
int16_t InputSkipAcrossFills(BufferedInput *input, uint16_t count);
inline int16_t InputSkip(BufferedInput *input, uint16_t count) {
    if (static_cast<int32_t>(count) <= input->bytesLeft) {
        input->bytesLeft -= count;
        input->nextByte += count;
        return 0;
    }
    return InputSkipAcrossFills(input, count);
}
// ---- A run of buffered bytes, for a caller that decodes them in place ----
//
// InputBufferedCount is the number of buffered bytes not yet handed out (0 at the end of the
// data, or when the next byte needs a fill), InputBufferedBytes the first of them. InputEndRun
// hands out those of the `count` before `next` (a byte of them or their end), exactly as as many
// InputGetByte calls would. No other input operation may come between the three: they read and
// move the buffer's position as it stood.
inline uint32_t InputBufferedCount(const BufferedInput *input) {
    const int32_t left = input->bytesLeft;
    return left > 0 ? static_cast<uint32_t>(left) : 0u;
}
inline const uint8_t *InputBufferedBytes(const BufferedInput *input) { return input->nextByte; }
inline void InputEndRun(BufferedInput *input, const uint8_t *start, uint32_t count,
                        const uint8_t *next) {
    input->nextByte = next;
    // In 32-bit signed arithmetic, as the field is: both terms are at most the buffered count.
    input->bytesLeft = static_cast<int32_t>(count) - static_cast<int32_t>(next - start);
}

uint32_t InputTell(const BufferedInput *input);
int16_t InputSeek(BufferedInput *input, uint32_t position);

// Bounds the data at `end` (0: no bound). Bytes at and past it read as the end of the data; the
// bound is applied when the buffer is filled, so the byte read itself pays nothing for it.
void InputSetDataEnd(BufferedInput *input, uint32_t end);

}  // namespace mwp1
