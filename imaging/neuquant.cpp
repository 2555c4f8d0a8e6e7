// NeuQuant's learning, its network sort and its nearest-neuron search.
#include "imaging/neuquant.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace imaging {

// Neurons start on the grey diagonal in units of 1/16: with n = 256, neuron i is grey i (16 i) and
// each frequency is 256.
void TNeuQuant::Build(const TPixelImage& image, int32_t n, ColourTriple* palette) {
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
    // The green index needs greens of 0..255, which the division by 16 above gives.
    BuildIndex();
}

// Call only after Build, with g in 0..255, as it indexes the green table. The search starts at the
// green table's entry and walks up and down the green-sorted network at once.
int32_t TNeuQuant::Search(int32_t b, int32_t g, int32_t r) const {
    int32_t bestd = 1000; // above 3 x 255
    int32_t best = -1;
    int32_t i = NetIndex_[static_cast<size_t>(g)];
    int32_t j = i - 1;
    while (i < NetSize_ || j >= 0) {
        if (i < NetSize_) {
            const auto& p = Network_[i];
            int32_t dist = p[1] - g;
            // The green difference alone already reaches the best distance, and greens only grow
            // from here, so the upward walk stops.
            if (dist >= bestd) {
                i = NetSize_; // neurons above are greener still
            } else {
                ++i;
                dist = std::abs(dist) + std::abs(p[0] - b);
                // Blue is added before red so that a neuron already too far is dropped without the
                // third difference.
                if (dist < bestd) {
                    dist += std::abs(p[2] - r);
                    if (dist < bestd) {
                        bestd = dist;
                        best = p[3];
                    }
                }
            }
        }
        // The downward walk mirrors the upward one over neurons that are greener no more.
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

void TNeuQuant::Learn(const TPixelImage& image) {
    const int64_t width = image.Width();
    const int64_t pixels = width * image.Height();
    // Learning takes pixels / factor samples and shrinks alpha and the radius about 100 times
    // along the way: 1000 pixels give factor 1, 1000 samples and a shrink every 10 samples.
    const int32_t factor = SamplingFactor(pixels);
    const int32_t alphaDec = 30 + (factor - 1) / 3;
    const int64_t samples = (3 * pixels) / (3 * factor);
    int64_t delta = samples / 100;
    if (delta == 0) delta = 1;
    int32_t alpha = 1024;
    // The radius is kept in units of 1/64 of a neuron: with 256 neurons it is 2048, so rad starts
    // at 32.
    int32_t radius = (NetSize_ / 8) * 64;
    int32_t rad = radius >> 6;
    if (rad <= 1) rad = 0;
    // The radius only shrinks, so the first table is the largest one needed; the
    // neighbour loop reads entries 1..rad-1 only.
    RadPower_.assign(static_cast<size_t>(rad), 0);
    FillRadPower(alpha, rad);

    // A step that is prime to the image's byte length visits the image in a scattered order.
    const int64_t length = 3 * pixels;
    // The first of 499, 491 and 487 that does not divide 3 * pixels is taken, 503 when all three
    // do.
    int64_t step = 503;
    if (length % 499 != 0)
        step = 499;
    else if (length % 491 != 0)
        step = 491;
    else if (length % 487 != 0)
        step = 487;

    // With no pixels, samples is zero and the loop never reaches the remainder by pixels.
    int64_t pos = 0;
    for (int64_t i = 0; i < samples;) {
        const ColourTriple& px =
            image.Pixel(static_cast<int32_t>(pos % width), static_cast<int32_t>(pos / width));
        // Samples are scaled by 16 to the network's units.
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

void TNeuQuant::FillRadPower(int32_t alpha, int32_t rad) {
    // The neighbour at distance j moves by alpha / 1024 times 1 - j^2 / rad^2 of its difference:
    // alpha 1024, rad 32, j 16 gives 196608, three quarters of the way once divided by 262144.
    for (int32_t j = 0; j < rad; ++j)
        RadPower_[j] = alpha * (((rad * rad - j * j) * 256) / (rad * rad));
}

int32_t TNeuQuant::Contest(int32_t b, int32_t g, int32_t r) {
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
        // With 256 neurons, freq >> 10 is 0 at first, so no frequency decays and no bias grows
        // until a neuron has been closest 12 times (256 + 12 * 64 = 1024).
        const int32_t biasdist = dist - static_cast<int32_t>(static_cast<uint32_t>(Bias_[i]) >> 12);
        if (biasdist < bestbiasd) {
            bestbiasd = biasdist;
            bestbiaspos = i;
        }
        const int32_t betafreq = Freq_[i] >> 10;
        Freq_[i] -= betafreq;
        Bias_[i] += betafreq * 1024;
    }
    // The plainly closest neuron, which may not be the one returned, is the one rewarded in
    // frequency and charged in bias.
    Freq_[bestpos] += 64;
    Bias_[bestpos] -= 65536;
    return bestbiaspos;
}

void TNeuQuant::AlterSingle(int32_t alpha, int32_t i, int32_t b, int32_t g, int32_t r) {
    auto& n = Network_[i];
    // Moves the neuron alpha / 1024 of the way to the sample: at 1600, sample 1000, alpha 512, it
    // goes to 1600 - 600 * 512 / 1024 = 1300.
    n[0] -= ((n[0] - b) * alpha) / 1024;
    n[1] -= ((n[1] - g) * alpha) / 1024;
    n[2] -= ((n[2] - r) * alpha) / 1024;
}

void TNeuQuant::AlterNeighbours(int32_t rad, int32_t i, int32_t b, int32_t g, int32_t r) {
    // lo and hi are exclusive bounds clipped to the network; m is the distance from i, one weight
    // for both sides.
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

// Example: greens 3, 3, 7 give entries 0..2 the value 0, entry 3 the value 1, entries 4..6 the
// value 2, and 7..255 the last neuron, 2.
void TNeuQuant::BuildIndex() {
    NetIndex_.fill(0);
    // previous starts at 0, so greens below the first neuron's all point at neuron 0.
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

int32_t TNeuQuant::SamplingFactor(int64_t pixels) {
    if (pixels < 2000) return 1;
    if (pixels > 1'000'000'000) return 30; // far past the cap; keeps the products below in range
    // round(13 (P - 2000) / 148000 + 2), halves to even, in exact integer arithmetic.
    constexpr int64_t den = 148000;
    // Example: 150000 pixels give num 2220000, exactly 15 times den, so the factor is 15; 2000
    // pixels give 2.
    const int64_t num = 13 * (pixels - 2000) + 2 * den;
    int64_t q = num / den;
    const int64_t twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && (q & 1) != 0)) ++q;
    return static_cast<int32_t>(std::clamp<int64_t>(q, 1, 30));
}

} // namespace imaging
