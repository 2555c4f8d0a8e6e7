#pragma once
// TQuantizer: gives a 24-bit image a palette of at most N colours and every colour an index.
//
// The method is chosen per image: a grey ramp when every pixel is grey; the image's own colours
// in order of first appearance when there are at most N (both in exact_palette.h); otherwise
// NeuQuant (N >= 128, neuquant.h) or a variance-based box splitting (N < 128, box_split.h). No
// method uses random numbers: the same image always gives the same palette.

#include "imaging/colour.h"
#include "imaging/pixel_image.h"

#include <cstdint>
#include <memory>

namespace imaging {

class TQuantizer {
public:
    // Unreduced: only with `exactOnly`, for a picture that fits neither exact method.
    enum class TMethod : uint8_t { Grey, Exact, NeuQuant, BoxSplit, Unreduced };

    // `image` must be a 24-bit image; it is read only here, so it need not outlive the
    // quantizer. Fills `palette` with N entries, except that the exact method sets only its
    // colours and box splitting only its boxes (fewer than N when the image occupies fewer
    // 5-bit cells); a null `palette` is allowed. N must be 1..256: another N, or a non-empty
    // image that is not 24-bit, throws std::invalid_argument.
    //
    // With `indices`, the grey and exact methods also give every pixel's index (what ColorIndex
    // answers for its colour) as a pk8g image of the image's size, found in the same pass that
    // chooses the method; for the learning methods `indices` is left empty (0 x 0).
    //
    // With `exactOnly`, a picture that fits neither exact method is not learnt from: the method
    // is Unreduced, `palette` is not filled, `indices` is left empty and ColorIndex answers -1.
    // For a caller that reduces another picture then (the writer's doubled pictures).
    TQuantizer(const TPixelImage& image, int32_t n, ColourTriple* palette,
               TPixelImage* indices = nullptr, bool exactOnly = false);
    ~TQuantizer();
    TQuantizer(const TQuantizer&) = delete;
    TQuantizer& operator=(const TQuantizer&) = delete;

    // 0-based palette index of a colour; -1 for a colour absent from an exact list.
    int32_t ColorIndex(ColourTriple colour) const;

    bool IsGrey() const { return method_ == TMethod::Grey; }
    TMethod Method() const { return method_; }
    // Number of distinct colours of the exact method (0 for the others).
    int32_t ExactCount() const;

    // NeuQuant's sampling factor for an image of `pixels` pixels (1..30).
    static int32_t SamplingFactor(int64_t pixels);

    struct TState; // method state, defined in quantizer.cpp

private:
    int32_t n_;
    TMethod method_ = TMethod::Exact;
    std::unique_ptr<TState> state_;
};

} // namespace imaging
