/*
 * Implements a pixel image whose byte storage is shared between copies and copied on first write.
 * Copies share data_ through a shared_ptr, every non-const accessor calls Unshare before handing
 * out a pointer, and the reading paths here use const references or std::as_const so they never
 * force a copy. All allocation goes through Reallocate, which checks the size and allocates before
 * changing any member. The alpha plane is a separately owned pk8g image of the owner's size, which
 * CreateAlpha, SetAlpha and ResizeKeeping maintain.
 */
#include "imaging/pixel_image.h"

#include "imaging/pixel_runs.h"
#include "imaging/size_limits.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace imaging {

int BitsPerPixel(TPixelKind kind) {
    switch (kind) {
    case TPixelKind::pk1g: return 1;
    case TPixelKind::pk8g: return 8;
    case TPixelKind::pk24RGB: return 24;
    case TPixelKind::pkNull: break;
    }
    return 0;
}

TPixelImage::TPixelImage(int32_t width, int32_t height, TPixelKind kind) {
    Allocate(width, height, kind);
}

TPixelImage::TPixelImage(const TPixelImage& other)
    : width_(other.width_), height_(other.height_), kind_(other.kind_), stride_(other.stride_),
      bytes_(other.bytes_), data_(other.data_), fullyOpaque_(other.fullyOpaque_) {
    // The plane gets its own object, but that copy shares the plane's storage in turn, so no pixel
    // bytes are allocated here.
    if (other.alpha_) alpha_ = std::make_unique<TPixelImage>(*other.alpha_);
}

TPixelImage& TPixelImage::operator=(const TPixelImage& other) {
    if (this != &other) {
        // Copying into a local first means a throw while copying the alpha plane leaves *this
        // untouched; the move that follows cannot throw.
        TPixelImage copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TPixelImage::Allocate(int32_t width, int32_t height, TPixelKind kind) {
    Reallocate(width, height, kind, TInit::Zero);
}

void TPixelImage::Reallocate(int32_t width, int32_t height, TPixelKind kind, TInit init) {
    if (!ImageSizeAllowed(width, height))
        throw std::length_error("image size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is beyond the engine's limits");
    const auto stride = static_cast<size_t>(*PaddedRowBytes(width, BitsPerPixel(kind)));
    const size_t bytes = stride * static_cast<size_t>(height);
    // Allocate first, so that a failed allocation leaves the image as it was.
    std::shared_ptr<uint8_t[]> data(init == TInit::Zero ? new uint8_t[bytes]() : new uint8_t[bytes]);
    width_ = width;
    height_ = height;
    kind_ = kind;
    stride_ = stride;
    bytes_ = bytes;
    data_ = std::move(data);
    // A new size makes any old plane unusable, so the image always leaves here without alpha and
    // without the opaque mark.
    alpha_.reset();
    fullyOpaque_ = false;
    if (init == TInit::Padding) {
        // Pixels are about to be written; only the padding after each row's pixels is cleared,
        // so that writers that copy whole rows write defined bytes.
        const size_t used = (static_cast<size_t>(width) * BitsPerPixel(kind) + 7) / 8;
        if (used < stride)
            for (int32_t y = 0; y < height; ++y)
                std::memset(data_.get() + static_cast<size_t>(y) * stride + used, 0, stride - used);
    }
}

TPixelImage TPixelImage::Uninitialized(int32_t width, int32_t height, TPixelKind kind) {
    TPixelImage img;
    img.Reallocate(width, height, kind, TInit::Padding);
    return img;
}

TPixelImage TPixelImage::Filled(int32_t width, int32_t height, TPixelKind kind, TColor colour) {
    // Uninitialized returns unshared storage, so FillColour's DetachWithoutCopy keeps this
    // allocation rather than replacing it.
    TPixelImage img = Uninitialized(width, height, kind);
    img.FillColour(colour);
    return img;
}

void TPixelImage::CopyStorage() {
    std::shared_ptr<uint8_t[]> copy(new uint8_t[bytes_]);
    if (bytes_ > 0) std::memcpy(copy.get(), data_.get(), bytes_);
    data_ = std::move(copy);
}

void TPixelImage::DetachWithoutCopy() {
    // Unshared storage keeps its old content; either way the caller must write every byte.
    if (data_.use_count() > 1) {
        std::shared_ptr<uint8_t[]> fresh(new uint8_t[bytes_]());
        data_ = std::move(fresh);
    }
}

void TPixelImage::SetBit(int32_t x, int32_t y, bool white) {
    uint8_t& byte = Row(y)[x >> 3];
    // Pixel 0 is bit 7: for x = 10 this is byte 1 with mask 0x20.
    uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
    byte = white ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

TColor TPixelImage::GetColour(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return NoColour;
    switch (kind_) {
    case TPixelKind::pk24RGB: return ToColour(Pixel(x, y));
    case TPixelKind::pk1g: return Bit(x, y) ? 0x00FFFFFFu : 0u;
    case TPixelKind::pk8g: {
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
    case TPixelKind::pk24RGB: Pixel(x, y) = t; break;
    case TPixelKind::pk1g: SetBit(x, y, t.Red != 0 || t.Green != 0 || t.Blue != 0); break;
    case TPixelKind::pk8g: Row(y)[x] = t.Red; break;
    default: break;
    }
}

void TPixelImage::FillColour(TColor colour) {
    if (Empty()) return;
    DetachWithoutCopy(); // every byte is about to be written
    ColourTriple t = ToTriple(colour);
    uint8_t* data = data_.get();
    switch (kind_) {
    case TPixelKind::pk24RGB: {
        // Row 0 is built once with its padding zeroed and then copied whole into every later row,
        // so every row's padding is 0.
        ColourTriple* row0 = reinterpret_cast<ColourTriple*>(data);
        for (int32_t x = 0; x < width_; ++x) row0[x] = t;
        const size_t used = static_cast<size_t>(width_) * 3;
        std::memset(data + used, 0, stride_ - used);
        for (int32_t y = 1; y < height_; ++y)
            std::memcpy(data + static_cast<size_t>(y) * stride_, data, stride_);
        break;
    }
    case TPixelKind::pk1g: {
        bool white = t.Red != 0 || t.Green != 0 || t.Blue != 0;
        // Padding bits are filled too; SamePixels masks them off.
        std::memset(data, white ? 0xFF : 0x00, bytes_);
        break;
    }
    case TPixelKind::pk8g: std::memset(data, t.Red, bytes_); break;
    default: break;
    }
}

void TPixelImage::CreateAlpha() {
    alpha_ = std::make_unique<TPixelImage>(Uninitialized(width_, height_, TPixelKind::pk8g));
    // Every byte, padding included, becomes 255, so the opaque mark holds by construction.
    if (alpha_->bytes_ > 0) std::memset(alpha_->data_.get(), 0xFF, alpha_->bytes_);
    fullyOpaque_ = true;
}

void TPixelImage::SetAlpha(TPixelImage plane, bool fullyOpaque) {
    // The check comes before the move, so a refused plane leaves the current one in place.
    if (plane.kind_ != TPixelKind::pk8g || plane.width_ != width_ || plane.height_ != height_)
        throw std::invalid_argument("an alpha plane must be an 8-bit plane of the image's size");
    alpha_ = std::make_unique<TPixelImage>(std::move(plane));
    fullyOpaque_ = fullyOpaque;
}

bool TPixelImage::AlphaAllOpaque() const {
    if (!alpha_) return true;
    for (int32_t y = 0; y < height_; ++y)
        if (!runs::AllBytesAre(std::as_const(*alpha_).Row(y), static_cast<size_t>(width_), 255))
            return false;
    return true;
}

void TPixelImage::ResizeKeeping(int32_t width, int32_t height, TColor fill, uint8_t alphaFill) {
    // Everything is built in next and moved in at the end, so an allocation failure leaves the
    // image as it was.
    TPixelImage next = Filled(width, height, kind_, fill);
    // Reading through a const reference skips Unshare, so shared storage that is about to be
    // dropped is not copied first.
    const TPixelImage& self = *this;
    int32_t keepW = std::min(width, width_);
    int32_t keepH = std::min(height, height_);
    if (keepW > 0) {
        const size_t exact = (static_cast<size_t>(keepW) * BitsPerPixel(kind_)) / 8;
        for (int32_t y = 0; y < keepH; ++y) {
            if (kind_ == TPixelKind::pk1g) {
                // keepW need not end on a byte boundary, so two-level rows are copied bit by bit.
                for (int32_t x = 0; x < keepW; ++x) next.SetBit(x, y, self.Bit(x, y));
            } else {
                std::memcpy(next.Row(y), self.Row(y), exact);
            }
        }
    }
    if (alpha_) {
        TPixelImage plane =
            Filled(width, height, TPixelKind::pk8g, RGBColour(alphaFill, alphaFill, alphaFill));
        for (int32_t y = 0; y < keepH; ++y)
            if (keepW > 0)
                std::memcpy(plane.Row(y), std::as_const(*alpha_).Row(y),
                            static_cast<size_t>(keepW));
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
    // For pk1g width 10, bits is 10, whole is 1 and restBits is 2; 0xFF00 >> 2 truncated to a byte
    // is 0xC0, the bits of pixels 8 and 9.
    unsigned restBits = static_cast<unsigned>(bits % 8);
    for (int32_t y = 0; y < a.height_; ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), whole) != 0) return false;
        if (restBits) {
            uint8_t mask = static_cast<uint8_t>(0xFF00u >> restBits);
            if ((a.Row(y)[whole] & mask) != (b.Row(y)[whole] & mask)) return false;
        }
    }
    // Both images have a plane or neither does, as checked above, so *b.alpha_ exists here.
    if (a.alpha_) return SamePixels(*a.alpha_, *b.alpha_);
    return true;
}

} // namespace imaging
