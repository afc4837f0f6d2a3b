/*
 * Allocates a character buffer of at least one byte and enlarges it by doubling, or to exactly
 * size_ + n when doubling leaves too little room.
 */
#include "host/render/html/html_buffer.h"

namespace mwp1::host {

HtmlBuffer::HtmlBuffer(size_t capacity)
    : data_(new char[capacity > 0 ? capacity : 1]), capacity_(capacity > 0 ? capacity : 1) {}

void HtmlBuffer::Grow(size_t n) {
    size_t capacity = capacity_ * 2;
    if (capacity - size_ < n) capacity = size_ + n;
    std::unique_ptr<char[]> data(new char[capacity]);
    std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

}  // namespace mwp1::host
