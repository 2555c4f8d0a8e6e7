#pragma once
// TByteReader: little-endian reads from a byte span that can never leave it.
//
// A read past the end yields 0 and marks the reader failed; the mark stays, so a decoder can
// read a whole header and check Failed() once. Positions are offsets from the span's start.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace imaging {

inline uint16_t LoadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void StoreU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

class TByteReader {
public:
    explicit TByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t Size() const { return data_.size(); }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }
    bool Failed() const { return failed_; }
    bool Has(size_t count) const { return count <= Remaining(); }

    // Moves to `position`; beyond the end the reader fails and stays where it was.
    void Seek(size_t position) {
        if (position > data_.size())
            failed_ = true;
        else
            pos_ = position;
    }
    void Skip(size_t count) {
        if (!Has(count))
            Fail();
        else
            pos_ += count;
    }

    uint8_t U8() { return Take(1) ? data_[pos_ - 1] : 0; }
    uint16_t U16() { return Take(2) ? LoadU16(&data_[pos_ - 2]) : 0; }
    uint32_t U32() { return Take(4) ? LoadU32(&data_[pos_ - 4]) : 0; }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // Copies `count` bytes; on failure `out` is zero-filled.
    void Bytes(void* out, size_t count) {
        if (Take(count))
            std::memcpy(out, &data_[pos_ - count], count);
        else if (count > 0)
            std::memset(out, 0, count);
    }
    // The bytes from the position to the end.
    std::span<const uint8_t> Rest() const { return data_.subspan(pos_); }

private:
    bool Take(size_t count) {
        if (!Has(count)) {
            Fail();
            return false;
        }
        pos_ += count;
        return true;
    }
    void Fail() {
        failed_ = true;
        pos_ = data_.size();
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool failed_ = false;
};

} // namespace imaging
