// The HTML renderer's buffers: a paragraph under construction, the text of its characters, and
// the output waiting to be written. An append is inline (a test of the room left and a copy);
// clearing keeps the storage, so each paragraph reuses the memory of the ones before it and the
// steady state allocates nothing.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace mwp1::host {

class HtmlBuffer {
public:
    explicit HtmlBuffer(size_t capacity = 256);
    HtmlBuffer(const HtmlBuffer &) = delete;
    HtmlBuffer &operator=(const HtmlBuffer &) = delete;

    const char *data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view View(size_t from, size_t to) const { return {data_.get() + from, to - from}; }
    void clear() { size_ = 0; }
    // Drops what was appended after the first `size` bytes.
    void Truncate(size_t size) {
        if (size < size_) size_ = size;
    }

    HtmlBuffer &operator+=(std::string_view s) {
        if (!s.empty()) {
            std::memcpy(Room(s.size()), s.data(), s.size());
            size_ += s.size();
        }
        return *this;
    }
    HtmlBuffer &operator+=(char c) {
        *Room(1) = c;
        ++size_;
        return *this;
    }

    // Room for `n` more bytes at the end, written through the pointer and then kept with Commit.
    char *Room(size_t n) {
        if (capacity_ - size_ < n) Grow(n);
        return data_.get() + size_;
    }
    void Commit(size_t n) { size_ += n; }

private:
    void Grow(size_t n);

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace mwp1::host
