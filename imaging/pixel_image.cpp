#include "imaging/pixel_image.h"

#include "imaging/size_limits.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace imaging {

int BitsPerPixel(TPixelKind kind) {
    switch (kind) {
    case pk1g: return 1;
    case pk8p:
    case pk8g: return 8;
    case pk16g: return 16;
    case pk24RGB: return 24;
    case pk32f: return 32;
    case pkNull: break;
    }
    return 0;
}

TPixelImage::TPixelImage(int32_t width, int32_t height, TPixelKind kind) {
    Allocate(width, height, kind);
}

TPixelImage::TPixelImage(const TPixelImage& other)
    : width_(other.width_), height_(other.height_), kind_(other.kind_), stride_(other.stride_),
      data_(other.data_), fullyOpaque_(other.fullyOpaque_) {
    if (other.alpha_) alpha_ = std::make_unique<TPixelImage>(*other.alpha_);
}

TPixelImage& TPixelImage::operator=(const TPixelImage& other) {
    if (this != &other) {
        TPixelImage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TPixelImage::Allocate(int32_t width, int32_t height, TPixelKind kind) {
    if (!ImageSizeAllowed(width, height))
        throw std::length_error("image size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is beyond the engine's limits");
    auto stride = PaddedRowBytes(width, BitsPerPixel(kind));
    width_ = width;
    height_ = height;
    kind_ = kind;
    stride_ = static_cast<size_t>(*stride);
    data_.assign(stride_ * static_cast<size_t>(height), 0);
    alpha_.reset();
    fullyOpaque_ = false;
}

void TPixelImage::SetBit(int32_t x, int32_t y, bool white) {
    uint8_t& byte = Row(y)[x >> 3];
    uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
    byte = white ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

TColor TPixelImage::GetColour(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return NoColour;
    switch (kind_) {
    case pk24RGB: return ToColour(Pixel(x, y));
    case pk1g: return Bit(x, y) ? 0x00FFFFFFu : 0u;
    case pk8g:
    case pk8p: {
        uint8_t v = Row(y)[x];
        return RGBColour(v, v, v);
    }
    default: return NoColour;
    }
}

void TPixelImage::SetColour(int32_t x, int32_t y, TColor colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    ColourTriple t = ToTriple(colour);
    switch (kind_) {
    case pk24RGB: Pixel(x, y) = t; break;
    case pk1g: SetBit(x, y, t.Red != 0 || t.Green != 0 || t.Blue != 0); break;
    case pk8g:
    case pk8p: Row(y)[x] = t.Red; break;
    default: break;
    }
}

void TPixelImage::FillColour(TColor colour) {
    if (Empty()) return;
    ColourTriple t = ToTriple(colour);
    switch (kind_) {
    case pk24RGB: {
        uint8_t* row0 = Row(0);
        for (int32_t x = 0; x < width_; ++x) reinterpret_cast<ColourTriple*>(row0)[x] = t;
        for (int32_t y = 1; y < height_; ++y) std::memcpy(Row(y), row0, stride_);
        break;
    }
    case pk1g: {
        bool white = t.Red != 0 || t.Green != 0 || t.Blue != 0;
        std::fill(data_.begin(), data_.end(), white ? 0xFF : 0x00);
        break;
    }
    case pk8g:
    case pk8p: std::fill(data_.begin(), data_.end(), t.Red); break;
    default: break;
    }
}

void TPixelImage::CreateAlpha() {
    alpha_ = std::make_unique<TPixelImage>(width_, height_, pk8g);
    std::fill(alpha_->data_.begin(), alpha_->data_.end(), 0xFF);
    fullyOpaque_ = true;
}

bool TPixelImage::AlphaAllOpaque() const {
    if (!alpha_) return true;
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = alpha_->Row(y);
        for (int32_t x = 0; x < width_; ++x)
            if (row[x] != 255) return false;
    }
    return true;
}

void TPixelImage::ResizeKeeping(int32_t width, int32_t height, TColor fill, uint8_t alphaFill) {
    TPixelImage next(width, height, kind_);
    next.FillColour(fill);
    int32_t keepW = std::min(width, width_);
    int32_t keepH = std::min(height, height_);
    if (keepW > 0) {
        size_t bytes = static_cast<size_t>(*PaddedRowBytes(keepW, BitsPerPixel(kind_)));
        size_t exact = (static_cast<size_t>(keepW) * BitsPerPixel(kind_)) / 8;
        for (int32_t y = 0; y < keepH; ++y) {
            if (kind_ == pk1g) {
                for (int32_t x = 0; x < keepW; ++x) next.SetBit(x, y, Bit(x, y));
            } else {
                std::memcpy(next.Row(y), Row(y), std::min(exact, bytes));
            }
        }
    }
    if (alpha_) {
        TPixelImage plane(width, height, pk8g);
        std::fill(plane.data_.begin(), plane.data_.end(), alphaFill);
        for (int32_t y = 0; y < keepH; ++y)
            if (keepW > 0) std::memcpy(plane.Row(y), alpha_->Row(y), static_cast<size_t>(keepW));
        next.alpha_ = std::make_unique<TPixelImage>(std::move(plane));
        next.fullyOpaque_ = fullyOpaque_;
    }
    *this = std::move(next);
}

bool SamePixels(const TPixelImage& a, const TPixelImage& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_ || a.kind_ != b.kind_) return false;
    if (a.HasAlpha() != b.HasAlpha()) return false;
    size_t bits = static_cast<size_t>(a.width_) * static_cast<size_t>(BitsPerPixel(a.kind_));
    size_t whole = bits / 8;
    unsigned restBits = static_cast<unsigned>(bits % 8);
    for (int32_t y = 0; y < a.height_; ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), whole) != 0) return false;
        if (restBits) {
            uint8_t mask = static_cast<uint8_t>(0xFF00u >> restBits);
            if ((a.Row(y)[whole] & mask) != (b.Row(y)[whole] & mask)) return false;
        }
    }
    if (a.alpha_) return SamePixels(*a.alpha_, *b.alpha_);
    return true;
}

} // namespace imaging
