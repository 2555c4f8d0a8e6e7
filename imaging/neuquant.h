#pragma once
// One of TQuantizer's methods (quantizer.h), for pictures with more colours than the palette
// holds and palettes of 128 entries or more.
//
// NeuQuant: a one-dimensional self-organising map of N neurons trained on a sample of the
// pixels. Colour components are scaled by 16 during learning; every division truncates toward
// zero as in the published integer formulation.

#include "imaging/colour.h"
#include "imaging/pixel_image.h"

#include <array>
#include <cstdint>
#include <vector>

namespace imaging {

class TNeuQuant {
public:
    void Build(const TPixelImage& image, int32_t n, ColourTriple* palette);

    // Nearest neuron by the sum of component differences; its number before the sort.
    int32_t Search(int32_t b, int32_t g, int32_t r) const;

    // The sampling factor for a picture of `pixels` pixels (1..30): learning looks at every
    // factor-th pixel.
    static int32_t SamplingFactor(int64_t pixels);

private:
    void Learn(const TPixelImage& image);

    void FillRadPower(int32_t alpha, int32_t rad);

    // Picks the neuron that learns from the sample. The bias is read as an unsigned number:
    // a neuron whose bias went negative (one that has been the closest neuron) gets a
    // penalty near 2^20 subtracted and so wins over every neuron that never was.
    int32_t Contest(int32_t b, int32_t g, int32_t r);

    void AlterSingle(int32_t alpha, int32_t i, int32_t b, int32_t g, int32_t r);

    void AlterNeighbours(int32_t rad, int32_t i, int32_t b, int32_t g, int32_t r);

    // Selection sort on green (the first smallest is taken), filling the green index on the
    // way: each green value points at the middle of its run of neurons, values in between at
    // the next run's start.
    void BuildIndex();

    int32_t NetSize_ = 0;
    std::vector<std::array<int32_t, 4>> Network_; // blue, green, red, number before the sort
    std::vector<int32_t> Freq_;
    std::vector<int32_t> Bias_;
    std::vector<int32_t> RadPower_;
    std::array<int32_t, 256> NetIndex_{};
};

} // namespace imaging
