// Box splitting: the histogram, the cuts, and the table from cells to boxes.
#include "imaging/box_split.h"

#include <algorithm>
#include <cstdlib>

namespace imaging {

// Counts every pixel into its cell, then splits boxes until there are `n` of them or none can be
// cut, then numbers every cell by its box. The palette gets one entry per box, which is at most
// `n` entries, or one when `n` is below 2. Box numbers are stored as bytes.
void TBoxSplit::Build(const TPixelImage& image, int32_t n, ColourTriple* palette) {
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
        // No box has pixels in two cells: every distinct cell already has a box of its own, so
        // fewer than `n` boxes come out.
        if (pick < 0) break;
        // The copy must be taken before `lower` is narrowed. Both halves are measured before the
        // push_back, because growing `boxes` may move its elements and leave `lower` dangling.
        TBox upper = boxes[pick];
        TBox& lower = boxes[pick];
        // For example, a red range of 0..31 cut at 12 becomes 0..12 and 13..31. The halves still
        // cover the box between them, so the boxes keep partitioning the cube.
        lower.Hi[lower.CutAxis] = lower.Cut;
        upper.Lo[upper.CutAxis] = upper.Cut + 1;
        Measure(histogram, lower);
        Measure(histogram, upper);
        boxes.push_back(upper);
    }

    // Since the boxes partition the cube, each of the 32768 cells is written exactly once.
    Table.assign(CellCount, 0);
    for (size_t k = 0; k < boxes.size(); ++k) {
        const TBox& box = boxes[k];
        for (int32_t r = box.Lo[0]; r <= box.Hi[0]; ++r)
            for (int32_t g = box.Lo[1]; g <= box.Hi[1]; ++g)
                for (int32_t b = box.Lo[2]; b <= box.Hi[2]; ++b)
                    Table[static_cast<size_t>((r << 10) | (g << 5) | b)] = static_cast<uint8_t>(k);
        if (palette) {
            // Mean in 5-bit units, rounded half up, back to 8 bits.
            auto mean = [&](int c) {
                if (box.Count == 0) return uint8_t{0};
                // Sums are in 5-bit units. For example, Sum 7 over Count 2 gives (14 + 2) / 4 = 4,
                // so 3.5 rounds to 4, which is 32 in 8 bits. The largest value is 31 * 8 = 248.
                // Only the first box of an empty picture has Count 0, and it gets black.
                const int64_t m = (2 * box.Sum[c] + box.Count) / (2 * box.Count);
                return static_cast<uint8_t>(m * 8);
            };
            // Axis 2 is blue and axis 0 is red, so the means are passed blue first.
            palette[k] = ColourTriple{mean(2), mean(1), mean(0)};
        }
    }
}

void TBoxSplit::Measure(const std::vector<uint32_t>& histogram, TBox& box) {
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
    // This is the sum of squared distances from the mean, computed as Σ|v|² − |Σv|² / n.
    box.Spread = squares;
    for (int c = 0; c < 3; ++c)
        box.Spread -= static_cast<double>(box.Sum[c]) * box.Sum[c] / n;

    double bestGain = -1;
    for (int axis = 0; axis < 3; ++axis) {
        int64_t n1 = 0;
        std::array<int64_t, 3> s1{};
        // The scan stops before Hi, because a cut at Hi would leave the upper half empty. A box
        // one cell wide on an axis offers no cut on that axis.
        for (int32_t v = box.Lo[axis]; v < box.Hi[axis]; ++v) {
            const auto& cell = marginal[axis][static_cast<size_t>(v)];
            n1 += cell[0];
            for (int c = 0; c < 3; ++c)
                s1[c] += cell[1 + c];
            const int64_t n2 = box.Count - n1;
            if (n1 == 0 || n2 == 0) continue;
            double distance = 0;
            for (int c = 0; c < 3; ++c) {
                const double d = static_cast<double>(s1[c]) / static_cast<double>(n1) -
                                 static_cast<double>(box.Sum[c] - s1[c]) / static_cast<double>(n2);
                distance += d * d;
            }
            const double gain = distance * static_cast<double>(n1) * static_cast<double>(n2) / n;
            // Only a strictly larger gain replaces the best one, so a tie keeps the earlier axis
            // (red first) and the lower cell value.
            if (gain > bestGain) {
                bestGain = gain;
                box.CutAxis = axis;
                box.Cut = v;
            }
        }
    }
}

} // namespace imaging
