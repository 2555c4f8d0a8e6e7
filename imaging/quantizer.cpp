// Palette reduction: grey ramp, exact colour list, NeuQuant and variance-based box splitting.
#include "imaging/quantizer.h"

#include "imaging/pixel_runs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace imaging {

namespace {

uint32_t KeyOf(ColourTriple c) { return runs::Key(c); }

// Colour -> position in the exact list. The writers ask for every pixel of an image, so the
// linear search of the list is replaced by an open-addressing table; it holds at most 257
// colours (the scan stops there), which keeps the 1024 slots at most a quarter full.
class TColourIndexMap {
public:
    TColourIndexMap() { Keys_.fill(EmptyKey); }

    // Position of the colour, or -1.
    int32_t Find(uint32_t key) const {
        for (uint32_t slot = Hash(key);; slot = (slot + 1) & (SlotCount - 1)) {
            if (Keys_[slot] == key) return Values_[slot];
            if (Keys_[slot] == EmptyKey) return -1;
        }
    }
    // Adds a colour that is not in the table yet.
    void Insert(uint32_t key, int32_t value) {
        uint32_t slot = Hash(key);
        while (Keys_[slot] != EmptyKey)
            slot = (slot + 1) & (SlotCount - 1);
        Keys_[slot] = key;
        Values_[slot] = static_cast<int16_t>(value);
    }

private:
    static constexpr int SlotBits = 10;
    static constexpr uint32_t SlotCount = 1u << SlotBits;
    // Keys are 24-bit colours, so this value never occurs as one.
    static constexpr uint32_t EmptyKey = 0xFFFFFFFFu;

    static uint32_t Hash(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - SlotBits); }

    std::array<uint32_t, SlotCount> Keys_;
    std::array<int16_t, SlotCount> Values_{};
};

bool IsGreyKey(uint32_t key) {
    return (key & 0xFF) == ((key >> 8) & 0xFF) && (key & 0xFF) == (key >> 16);
}

enum class TScanResult { Grey, Exact, TooManyColours };


// The one pass that chooses between the grey ramp and the exact list: every pixel grey gives
// the ramp (whatever the number of levels); otherwise the distinct colours, in order of first
// appearance (rows top to bottom), are the exact list when there are at most `limit`. With
// `indices`, each pixel's position in the list is written there on the way (only meaningful
// for the exact result).
//
// A row equal to the one above (every row of a doubled picture has a twin), and a pixel equal
// to its left neighbour, can change neither answer: they are not looked at again. Once the list
// has overflowed, only the grey test goes on; once a colour is not grey either, the answer is
// known.
TScanResult ScanColours(const TPixelImage& image, int32_t limit,
                        std::vector<ColourTriple>& colours, TColourIndexMap& map,
                        TPixelImage* indices) {
    bool grey = true;
    bool overflow = false;
    const int32_t width = image.Width();
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < image.Height(); ++y) {
        const ColourTriple* row = &image.Pixel(0, y);
        uint8_t* out = indices && !overflow ? indices->Row(y) : nullptr;
        if (y > 0 && std::memcmp(row, &image.Pixel(0, y - 1), rowBytes) == 0) {
            if (out) std::memcpy(out, std::as_const(*indices).Row(y - 1), static_cast<size_t>(width));
            continue;
        }
        // One colour at a time, with the run of pixels equal to it.
        for (int32_t x = 0; x < width;) {
            const int32_t end = runs::RunEnd(row, x + 1, width);
            const uint32_t key = KeyOf(row[x]);
            if (grey && !IsGreyKey(key)) {
                grey = false;
                if (overflow) return TScanResult::TooManyColours;
            }
            if (!overflow) {
                int32_t index = map.Find(key);
                if (index < 0 && static_cast<int32_t>(colours.size()) == limit) {
                    overflow = true;
                    out = nullptr;
                    if (!grey) return TScanResult::TooManyColours;
                } else if (index < 0) {
                    index = static_cast<int32_t>(colours.size());
                    map.Insert(key, index);
                    colours.push_back(row[x]);
                }
                if (out)
                    runs::FillBytes(out + x, static_cast<size_t>(end - x),
                                    static_cast<size_t>(width - x), static_cast<uint8_t>(index));
            }
            x = end;
        }
    }
    if (grey) return TScanResult::Grey;
    return overflow ? TScanResult::TooManyColours : TScanResult::Exact;
}

// NeuQuant: a one-dimensional self-organising map of N neurons trained on a sample of the
// pixels. Colour components are scaled by 16 during learning; every division truncates toward
// zero as in the published integer formulation.
class TNeuQuant {
public:
    void Build(const TPixelImage& image, int32_t n, ColourTriple* palette) {
        NetSize_ = n;
        Network_.resize(static_cast<size_t>(n));
        Freq_.resize(static_cast<size_t>(n));
        Bias_.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t v = (i * 4096) / n;
            Network_[i] = {v, v, v, 0};
            Freq_[i] = 65536 / n;
            Bias_[i] = 0;
        }
        Learn(image);
        // Back to 8-bit components, each neuron remembering its place before the sort.
        for (int32_t i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c)
                Network_[i][c] /= 16;
            Network_[i][3] = i;
            if (palette)
                palette[i] = ColourTriple{static_cast<uint8_t>(Network_[i][0]),
                                          static_cast<uint8_t>(Network_[i][1]),
                                          static_cast<uint8_t>(Network_[i][2])};
        }
        BuildIndex();
    }

    // Nearest neuron by the sum of component differences; its number before the sort.
    int32_t Search(int32_t b, int32_t g, int32_t r) const {
        int32_t bestd = 1000; // above 3 x 255
        int32_t best = -1;
        int32_t i = NetIndex_[static_cast<size_t>(g)];
        int32_t j = i - 1;
        while (i < NetSize_ || j >= 0) {
            if (i < NetSize_) {
                const auto& p = Network_[i];
                int32_t dist = p[1] - g;
                if (dist >= bestd) {
                    i = NetSize_; // neurons above are greener still
                } else {
                    ++i;
                    dist = std::abs(dist) + std::abs(p[0] - b);
                    if (dist < bestd) {
                        dist += std::abs(p[2] - r);
                        if (dist < bestd) {
                            bestd = dist;
                            best = p[3];
                        }
                    }
                }
            }
            if (j >= 0) {
                const auto& p = Network_[j];
                int32_t dist = g - p[1];
                if (dist >= bestd) {
                    j = -1;
                } else {
                    --j;
                    dist = std::abs(dist) + std::abs(p[0] - b);
                    if (dist < bestd) {
                        dist += std::abs(p[2] - r);
                        if (dist < bestd) {
                            bestd = dist;
                            best = p[3];
                        }
                    }
                }
            }
        }
        return best;
    }

private:
    void Learn(const TPixelImage& image) {
        const int64_t width = image.Width();
        const int64_t pixels = width * image.Height();
        const int32_t factor = TQuantizer::SamplingFactor(pixels);
        const int32_t alphaDec = 30 + (factor - 1) / 3;
        const int64_t samples = (3 * pixels) / (3 * factor);
        int64_t delta = samples / 100;
        if (delta == 0) delta = 1;
        int32_t alpha = 1024;
        int32_t radius = (NetSize_ / 8) * 64;
        int32_t rad = radius >> 6;
        if (rad <= 1) rad = 0;
        // The radius only shrinks, so the first table is the largest one needed; the
        // neighbour loop reads entries 1..rad-1 only.
        RadPower_.assign(static_cast<size_t>(rad), 0);
        FillRadPower(alpha, rad);

        // A step that is prime to the image's byte length visits the image in a scattered order.
        const int64_t length = 3 * pixels;
        int64_t step = 503;
        if (length % 499 != 0)
            step = 499;
        else if (length % 491 != 0)
            step = 491;
        else if (length % 487 != 0)
            step = 487;

        int64_t pos = 0;
        for (int64_t i = 0; i < samples;) {
            const ColourTriple& px =
                image.Pixel(static_cast<int32_t>(pos % width), static_cast<int32_t>(pos / width));
            const int32_t b = int32_t{px.Blue} << 4;
            const int32_t g = int32_t{px.Green} << 4;
            const int32_t r = int32_t{px.Red} << 4;
            const int32_t j = Contest(b, g, r);
            AlterSingle(alpha, j, b, g, r);
            if (rad > 0) AlterNeighbours(rad, j, b, g, r);
            // The remainder rather than a single subtraction: a picture smaller than the step
            // would otherwise leave the image.
            pos = (pos + step) % pixels;
            ++i;
            if (i % delta == 0) {
                alpha -= alpha / alphaDec;
                radius -= radius / 30;
                rad = radius >> 6;
                if (rad <= 1) rad = 0;
                FillRadPower(alpha, rad);
            }
        }
    }

    void FillRadPower(int32_t alpha, int32_t rad) {
        for (int32_t j = 0; j < rad; ++j)
            RadPower_[j] = alpha * (((rad * rad - j * j) * 256) / (rad * rad));
    }

    // Picks the neuron that learns from the sample. The bias is read as an unsigned number:
    // a neuron whose bias went negative (one that has been the closest neuron) gets a
    // penalty near 2^20 subtracted and so wins over every neuron that never was.
    int32_t Contest(int32_t b, int32_t g, int32_t r) {
        int32_t bestd = std::numeric_limits<int32_t>::max();
        int32_t bestbiasd = bestd;
        int32_t bestpos = 0;
        int32_t bestbiaspos = 0;
        for (int32_t i = 0; i < NetSize_; ++i) {
            const auto& n = Network_[i];
            const int32_t dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
            if (dist < bestd) {
                bestd = dist;
                bestpos = i;
            }
            const int32_t biasdist =
                dist - static_cast<int32_t>(static_cast<uint32_t>(Bias_[i]) >> 12);
            if (biasdist < bestbiasd) {
                bestbiasd = biasdist;
                bestbiaspos = i;
            }
            const int32_t betafreq = Freq_[i] >> 10;
            Freq_[i] -= betafreq;
            Bias_[i] += betafreq * 1024;
        }
        Freq_[bestpos] += 64;
        Bias_[bestpos] -= 65536;
        return bestbiaspos;
    }

    void AlterSingle(int32_t alpha, int32_t i, int32_t b, int32_t g, int32_t r) {
        auto& n = Network_[i];
        n[0] -= ((n[0] - b) * alpha) / 1024;
        n[1] -= ((n[1] - g) * alpha) / 1024;
        n[2] -= ((n[2] - r) * alpha) / 1024;
    }

    void AlterNeighbours(int32_t rad, int32_t i, int32_t b, int32_t g, int32_t r) {
        const int32_t lo = std::max(i - rad, -1);
        const int32_t hi = std::min(i + rad, NetSize_);
        int32_t j = i + 1;
        int32_t k = i - 1;
        for (int32_t m = 1; j < hi || k > lo; ++m) {
            const int32_t a = RadPower_[m];
            if (j < hi) {
                auto& p = Network_[j];
                p[0] -= ((p[0] - b) * a) / 262144;
                p[1] -= ((p[1] - g) * a) / 262144;
                p[2] -= ((p[2] - r) * a) / 262144;
                ++j;
            }
            if (k > lo) {
                auto& p = Network_[k];
                p[0] -= ((p[0] - b) * a) / 262144;
                p[1] -= ((p[1] - g) * a) / 262144;
                p[2] -= ((p[2] - r) * a) / 262144;
                --k;
            }
        }
    }

    // Selection sort on green (the first smallest is taken), filling the green index on the
    // way: each green value points at the middle of its run of neurons, values in between at
    // the next run's start.
    void BuildIndex() {
        NetIndex_.fill(0);
        int32_t previous = 0;
        int32_t start = 0;
        for (int32_t i = 0; i < NetSize_; ++i) {
            int32_t smallPos = i;
            int32_t smallVal = Network_[i][1];
            for (int32_t j = i + 1; j < NetSize_; ++j) {
                if (Network_[j][1] < smallVal) {
                    smallPos = j;
                    smallVal = Network_[j][1];
                }
            }
            if (smallPos != i) std::swap(Network_[i], Network_[smallPos]);
            if (smallVal != previous) {
                NetIndex_[static_cast<size_t>(previous)] = (start + i) >> 1;
                for (int32_t v = previous + 1; v < smallVal; ++v)
                    NetIndex_[static_cast<size_t>(v)] = i;
                previous = smallVal;
                start = i;
            }
        }
        const int32_t last = NetSize_ - 1;
        NetIndex_[static_cast<size_t>(previous)] = (start + last) >> 1;
        for (int32_t v = previous + 1; v < 256; ++v)
            NetIndex_[static_cast<size_t>(v)] = last;
    }

    int32_t NetSize_ = 0;
    std::vector<std::array<int32_t, 4>> Network_; // blue, green, red, number before the sort
    std::vector<int32_t> Freq_;
    std::vector<int32_t> Bias_;
    std::vector<int32_t> RadPower_;
    std::array<int32_t, 256> NetIndex_{};
};

// Variance-based box splitting over a histogram of 32 x 32 x 32 cells (the top five bits of
// red, green and blue). Boxes partition the whole cube, so every colour, present in the image
// or not, falls into one.
class TBoxSplit {
public:
    void Build(const TPixelImage& image, int32_t n, ColourTriple* palette) {
        std::vector<uint32_t> histogram(CellCount, 0);
        for (int32_t y = 0; y < image.Height(); ++y) {
            const ColourTriple* row = &image.Pixel(0, y);
            for (int32_t x = 0; x < image.Width(); ++x)
                ++histogram[CellOf(row[x])];
        }

        std::vector<TBox> boxes;
        boxes.push_back(TBox{});
        Measure(histogram, boxes[0]);
        while (static_cast<int32_t>(boxes.size()) < n) {
            // The box with the largest spread that has pixels in more than one cell.
            int32_t pick = -1;
            for (int32_t k = 0; k < static_cast<int32_t>(boxes.size()); ++k)
                if (boxes[k].CutAxis >= 0 && (pick < 0 || boxes[k].Spread > boxes[pick].Spread))
                    pick = k;
            if (pick < 0) break;
            TBox upper = boxes[pick];
            TBox& lower = boxes[pick];
            lower.Hi[lower.CutAxis] = lower.Cut;
            upper.Lo[upper.CutAxis] = upper.Cut + 1;
            Measure(histogram, lower);
            Measure(histogram, upper);
            boxes.push_back(upper);
        }

        Table.assign(CellCount, 0);
        for (size_t k = 0; k < boxes.size(); ++k) {
            const TBox& box = boxes[k];
            for (int32_t r = box.Lo[0]; r <= box.Hi[0]; ++r)
                for (int32_t g = box.Lo[1]; g <= box.Hi[1]; ++g)
                    for (int32_t b = box.Lo[2]; b <= box.Hi[2]; ++b)
                        Table[static_cast<size_t>((r << 10) | (g << 5) | b)] =
                            static_cast<uint8_t>(k);
            if (palette) {
                // Mean in 5-bit units, rounded half up, back to 8 bits.
                auto mean = [&](int c) {
                    if (box.Count == 0) return uint8_t{0};
                    const int64_t m = (2 * box.Sum[c] + box.Count) / (2 * box.Count);
                    return static_cast<uint8_t>(m * 8);
                };
                palette[k] = ColourTriple{mean(2), mean(1), mean(0)};
            }
        }
    }

    static size_t CellOf(ColourTriple c) {
        return (size_t{c.Red} >> 3 << 10) | (size_t{c.Green} >> 3 << 5) | (size_t{c.Blue} >> 3);
    }

    std::vector<uint8_t> Table; // cell -> box number

private:
    static constexpr size_t CellCount = 32 * 32 * 32;

    struct TBox {
        std::array<int32_t, 3> Lo{0, 0, 0}; // red, green, blue cell bounds, inclusive
        std::array<int32_t, 3> Hi{31, 31, 31};
        int64_t Count = 0;
        std::array<int64_t, 3> Sum{};
        double Spread = 0;    // sum of squared distances of the pixels from the box mean
        int32_t CutAxis = -1; // -1: all pixels in one cell, nothing to split
        int32_t Cut = 0;      // last cell value of the lower half on CutAxis
    };

    // Counts, sums and spread of a box, and its best cut: over every axis and every place
    // that leaves pixels on both sides, the one that removes the most spread
    // (n1 n2 / n |mean1 - mean2|^2).
    static void Measure(const std::vector<uint32_t>& histogram, TBox& box) {
        // Per axis and cell value: pixel count and the sums of the three components.
        std::array<std::array<std::array<int64_t, 4>, 32>, 3> marginal{};
        double squares = 0;
        box.Count = 0;
        box.Sum = {0, 0, 0};
        for (int32_t r = box.Lo[0]; r <= box.Hi[0]; ++r) {
            for (int32_t g = box.Lo[1]; g <= box.Hi[1]; ++g) {
                for (int32_t b = box.Lo[2]; b <= box.Hi[2]; ++b) {
                    const int64_t count = histogram[static_cast<size_t>((r << 10) | (g << 5) | b)];
                    if (count == 0) continue;
                    const std::array<int32_t, 3> v{r, g, b};
                    box.Count += count;
                    for (int axis = 0; axis < 3; ++axis) {
                        auto& cell = marginal[axis][static_cast<size_t>(v[axis])];
                        cell[0] += count;
                        for (int c = 0; c < 3; ++c)
                            cell[1 + c] += count * v[c];
                    }
                    for (int c = 0; c < 3; ++c)
                        box.Sum[c] += count * v[c];
                    squares += static_cast<double>(count) * (r * r + g * g + b * b);
                }
            }
        }
        box.CutAxis = -1;
        if (box.Count == 0) {
            box.Spread = 0;
            return;
        }
        const double n = static_cast<double>(box.Count);
        box.Spread = squares;
        for (int c = 0; c < 3; ++c)
            box.Spread -= static_cast<double>(box.Sum[c]) * box.Sum[c] / n;

        double bestGain = -1;
        for (int axis = 0; axis < 3; ++axis) {
            int64_t n1 = 0;
            std::array<int64_t, 3> s1{};
            for (int32_t v = box.Lo[axis]; v < box.Hi[axis]; ++v) {
                const auto& cell = marginal[axis][static_cast<size_t>(v)];
                n1 += cell[0];
                for (int c = 0; c < 3; ++c)
                    s1[c] += cell[1 + c];
                const int64_t n2 = box.Count - n1;
                if (n1 == 0 || n2 == 0) continue;
                double distance = 0;
                for (int c = 0; c < 3; ++c) {
                    const double d =
                        static_cast<double>(s1[c]) / static_cast<double>(n1) -
                        static_cast<double>(box.Sum[c] - s1[c]) / static_cast<double>(n2);
                    distance += d * d;
                }
                const double gain =
                    distance * static_cast<double>(n1) * static_cast<double>(n2) / n;
                if (gain > bestGain) {
                    bestGain = gain;
                    box.CutAxis = axis;
                    box.Cut = v;
                }
            }
        }
    }
};

} // namespace

struct TQuantizer::TState {
    std::vector<ColourTriple> Colours; // exact method, in order of first appearance
    TColourIndexMap ColourMap;
    TNeuQuant Net;
    TBoxSplit Boxes;
};

TQuantizer::TQuantizer(const TPixelImage& image, int32_t n, ColourTriple* palette,
                       TPixelImage* indices)
    : n_(n), state_(std::make_unique<TState>()) {
    if (n < 1 || n > 256) throw std::invalid_argument("palette size must be 1 to 256");
    if (!image.Empty() && image.Kind() != pk24RGB)
        throw std::invalid_argument("palette reduction needs a 24-bit image");

    if (indices) *indices = TPixelImage::Uninitialized(image.Width(), image.Height(), pk8g);
    switch (ScanColours(image, n, state_->Colours, state_->ColourMap, indices)) {
    case TScanResult::Grey: {
        method_ = TMethod::Grey;
        state_->Colours.clear();
        std::array<uint8_t, 256> rampIndex{};
        for (int32_t v = 0; v < 256; ++v)
            rampIndex[static_cast<size_t>(v)] = static_cast<uint8_t>((v * n) / 256);
        if (palette)
            for (int32_t i = 0; i < n; ++i) {
                const auto v = static_cast<uint8_t>((256 * i) / n);
                palette[i] = ColourTriple{v, v, v};
            }
        if (indices) {
            for (int32_t y = 0; y < image.Height(); ++y) {
                const ColourTriple* row = &image.Pixel(0, y);
                uint8_t* out = indices->Row(y);
                for (int32_t x = 0; x < image.Width(); ++x)
                    out[x] = rampIndex[row[x].Red];
            }
        }
        return;
    }
    case TScanResult::Exact:
        method_ = TMethod::Exact;
        if (palette)
            for (size_t i = 0; i < state_->Colours.size(); ++i)
                palette[i] = state_->Colours[i];
        return;
    case TScanResult::TooManyColours:
        break;
    }
    state_->Colours.clear();
    if (indices) *indices = TPixelImage();
    if (n >= 128) {
        method_ = TMethod::NeuQuant;
        state_->Net.Build(image, n, palette);
    } else {
        method_ = TMethod::BoxSplit;
        state_->Boxes.Build(image, n, palette);
    }
}

TQuantizer::~TQuantizer() = default;

int32_t TQuantizer::ColorIndex(ColourTriple colour) const {
    switch (method_) {
    case TMethod::Grey:
        return (int32_t{colour.Red} * n_) / 256;
    case TMethod::Exact:
        return state_->ColourMap.Find(KeyOf(colour));
    case TMethod::NeuQuant:
        return state_->Net.Search(colour.Blue, colour.Green, colour.Red);
    case TMethod::BoxSplit:
        return state_->Boxes.Table[TBoxSplit::CellOf(colour)];
    }
    return -1;
}

int32_t TQuantizer::ExactCount() const {
    return method_ == TMethod::Exact ? static_cast<int32_t>(state_->Colours.size()) : 0;
}

int32_t TQuantizer::SamplingFactor(int64_t pixels) {
    if (pixels < 2000) return 1;
    if (pixels > 1'000'000'000) return 30; // far past the cap; keeps the products below in range
    // round(13 (P - 2000) / 148000 + 2), halves to even, in exact integer arithmetic.
    constexpr int64_t den = 148000;
    const int64_t num = 13 * (pixels - 2000) + 2 * den;
    int64_t q = num / den;
    const int64_t twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && (q & 1) != 0)) ++q;
    return static_cast<int32_t>(std::clamp<int64_t>(q, 1, 30));
}

} // namespace imaging
