#pragma once
// TPixelImage: the image type the whole engine shares.
//
// Rows run from the top (row 0) down; each row is padded to a multiple of 4 bytes. Workspace
// images are pk24RGB (blue, green, red per pixel). The readers can also produce pk1g, a
// two-level image of one bit per pixel (bit 7 of a byte is the leftmost pixel; 0 black,
// 1 white). An optional alpha plane (a pk8g image of the same size, 255 opaque, 0 transparent)
// carries the fully-opaque mark, a flag that says the plane is known to hold 255 everywhere.
//
// Row() and Pixel() are unchecked; callers keep coordinates inside the image. Allocation checks
// the size against the limits of size_limits.h and throws std::length_error beyond them.
//
// Copies share their pixel storage until one of them is written: every non-const accessor
// (Row, Bits, Pixel, SetBit, ...) first takes a private copy when the storage is shared. So an
// undo snapshot costs nothing until the image changes, and nothing at all when an operation
// replaces the image wholesale (crop, resample). Pointers from a non-const accessor stay valid
// until the image is copied or reallocated; do not hold one across a copy of the image.

#include "imaging/colour.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace imaging {

// The kinds of pixel this system uses. The values are those of the engine's full list of kinds
// (which also has an 8-bit palette kind, 16-bit grey and 32-bit float, none of which occurs
// here).
enum class TPixelKind : uint8_t {
    pkNull = 0,  // no pixels
    pk1g = 1,    // two-level, one bit per pixel
    pk8g = 3,    // 8-bit grey (alpha planes)
    pk24RGB = 5, // 24-bit colour, blue, green, red
};

// Bits per pixel of a kind as stored in a row (0 for pkNull).
int BitsPerPixel(TPixelKind kind);

class TPixelImage {
public:
    TPixelImage() = default;
    TPixelImage(int32_t width, int32_t height, TPixelKind kind = TPixelKind::pk24RGB);
    TPixelImage(const TPixelImage& other);
    TPixelImage& operator=(const TPixelImage& other);
    TPixelImage(TPixelImage&&) noexcept = default;
    TPixelImage& operator=(TPixelImage&&) noexcept = default;
    ~TPixelImage() = default;

    // Makes the image width x height of `kind`, every byte 0, without alpha plane.
    void Allocate(int32_t width, int32_t height, TPixelKind kind = TPixelKind::pk24RGB);
    // An image of width x height of `kind` with every pixel `colour` (row padding 0).
    static TPixelImage Filled(int32_t width, int32_t height, TPixelKind kind, TColor colour);
    // An image whose pixels the caller overwrites entirely (row padding 0, pixels unset).
    static TPixelImage Uninitialized(int32_t width, int32_t height,
                                     TPixelKind kind = TPixelKind::pk24RGB);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    TPixelKind Kind() const { return kind_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    // Bytes of one stored row, padding included.
    size_t RowStride() const { return stride_; }

    uint8_t* Row(int32_t y) {
        Unshare();
        return data_.get() + static_cast<size_t>(y) * stride_;
    }
    const uint8_t* Row(int32_t y) const { return data_.get() + static_cast<size_t>(y) * stride_; }
    uint8_t* Bits() {
        Unshare();
        return data_.get();
    }
    const uint8_t* Bits() const { return data_.get(); }

    // 24-bit pixel access (pk24RGB only).
    ColourTriple& Pixel(int32_t x, int32_t y) {
        return reinterpret_cast<ColourTriple*>(Row(y))[x];
    }
    const ColourTriple& Pixel(int32_t x, int32_t y) const {
        return reinterpret_cast<const ColourTriple*>(Row(y))[x];
    }
    // Two-level pixel access (pk1g only): true is white.
    bool Bit(int32_t x, int32_t y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    void SetBit(int32_t x, int32_t y, bool white);

    // Colour of a pixel as a colour value, for 24-bit and two-level images; NoColour outside.
    TColor GetColour(int32_t x, int32_t y) const;
    // Sets a pixel from a colour value (system colours resolved); nothing outside the image.
    void SetColour(int32_t x, int32_t y, TColor colour);
    // Every pixel takes the colour (two-level images: white when any channel is non-zero).
    void FillColour(TColor colour);

    // Alpha plane.
    bool HasAlpha() const { return alpha_ != nullptr; }
    TPixelImage* Alpha() { return alpha_.get(); }
    const TPixelImage* Alpha() const { return alpha_.get(); }
    // Creates a plane of the image's size holding 255 everywhere, marked fully opaque
    // (replacing any plane there was).
    void CreateAlpha();
    // Makes `plane` the alpha plane, with the given mark. `plane` must be a pk8g image of the
    // image's size (std::invalid_argument otherwise).
    void SetAlpha(TPixelImage plane, bool fullyOpaque);
    void RemoveAlpha() { alpha_.reset(); fullyOpaque_ = false; }
    uint8_t AlphaAt(int32_t x, int32_t y) const {
        return alpha_ ? static_cast<const TPixelImage&>(*alpha_).Row(y)[x] : 255;
    }
    bool FullyOpaque() const { return fullyOpaque_; }
    void SetFullyOpaque(bool mark) { fullyOpaque_ = mark; }
    // True when every value of the plane is 255 (true without a plane).
    bool AlphaAllOpaque() const;

    // Changes the size keeping the pixels of the shared area; new pixels take `fill`
    // (a colour value). An alpha plane follows the size; its new values are `alphaFill`.
    void ResizeKeeping(int32_t width, int32_t height, TColor fill, uint8_t alphaFill = 255);

    friend bool SamePixels(const TPixelImage& a, const TPixelImage& b);

private:
    enum class TInit { Zero, Padding };
    void Reallocate(int32_t width, int32_t height, TPixelKind kind, TInit init);
    // Takes a private copy of shared storage before a write.
    void Unshare() {
        if (data_.use_count() > 1) CopyStorage();
    }
    void CopyStorage();
    // Fresh private storage of the same size whose content the caller overwrites.
    void DetachWithoutCopy();

    int32_t width_ = 0;
    int32_t height_ = 0;
    TPixelKind kind_ = TPixelKind::pk24RGB;
    size_t stride_ = 0;
    size_t bytes_ = 0;
    std::shared_ptr<uint8_t[]> data_;
    std::unique_ptr<TPixelImage> alpha_;
    bool fullyOpaque_ = false;
};

// True when both images have the same size and kind and the same pixels (row padding ignored),
// and the same alpha plane values when they have one (the mark is not compared).
bool SamePixels(const TPixelImage& a, const TPixelImage& b);

} // namespace imaging
