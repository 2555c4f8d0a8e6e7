/*
 * Tests TQuantizer, which fills a caller's palette of N entries from an image and then maps
 * colours to entries through ColorIndex. MakeImage builds each picture from a colour function, and
 * a seeded xorshift generator makes the random pictures repeat exactly. The tests check which
 * method the constructor picks from the picture and N: a grey ramp, an exact list in order of
 * first appearance, NeuQuant learning or box splitting. They then check what the palette and
 * ColorIndex give under each method. An optional index plane passed to the constructor is compared
 * with ColorIndex pixel by pixel, and sampling factors, recorded learned palettes, repeatability
 * and argument checks close the file.
 */
#include "imaging/quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

namespace imaging {
namespace {

using TMethod = TQuantizer::TMethod;

// Calls colourAt once per pixel, row by row from the top. ClusterImage relies on this order,
// because its callback draws from a shared generator on each call.
TPixelImage MakeImage(int32_t width, int32_t height,
                      const std::function<ColourTriple(int32_t, int32_t)>& colourAt) {
    TPixelImage image(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.Pixel(x, y) = colourAt(x, y);
    return image;
}

// Small deterministic generator, so failures reproduce.
struct TRandom {
    // Must start non-zero: xorshift maps 0 to 0 forever. Every seed used here is non-zero,
    // including poolSize * 2654435761 taken modulo 2^32.
    uint32_t State;
    // Xorshift with shifts 13, 17 and 5. Each call updates State in place and returns it, so the
    // whole sequence follows from the seed.
    uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
    // Value in [0, n) taken by remainder, so n must be positive.
    int32_t Below(int32_t n) { return static_cast<int32_t>(Next() % static_cast<uint32_t>(n)); }
};

ColourTriple Grey(uint8_t v) {
    return ColourTriple{v, v, v};
}

// Sum of absolute component differences. The bytes are promoted to int before subtracting, so the
// result runs from 0 to 765.
int32_t L1(ColourTriple a, ColourTriple b) {
    return std::abs(a.Blue - b.Blue) + std::abs(a.Green - b.Green) + std::abs(a.Red - b.Red);
}

// `count` distinct, non-grey colours; neighbours differ in a single byte so that their keys
// are close together.
std::vector<ColourTriple> DistinctColours(int32_t count) {
    std::vector<ColourTriple> colours;
    // Colour i has Blue = i mod 256, Green = 1 + i / 256 and Red = 7; for example, i = 300 gives
    // {44, 2, 7}. Below 1536 colours Green stays under 7, so no colour is grey.
    for (int32_t i = 0; i < count; ++i)
        colours.push_back(ColourTriple{static_cast<uint8_t>(i & 0xFF),
                                       static_cast<uint8_t>(1 + (i >> 8)), uint8_t{7}});
    return colours;
}

// Clusters of colours around `centres`, each component moved by up to +-spread.
TPixelImage ClusterImage(int32_t width, int32_t height, const std::vector<ColourTriple>& centres,
                         int32_t spread, uint32_t seed) {
    // Each pixel draws one centre and then three jitters from a single generator, so the picture
    // depends only on size, centres, spread and seed.
    TRandom random{seed};
    return MakeImage(width, height, [&](int32_t, int32_t) {
        const ColourTriple c =
            centres[static_cast<size_t>(random.Below(static_cast<int32_t>(centres.size())))];
        // Adds a value in [-spread, spread] and clamps to 0..255. With spread 6, a component of 30
        // lands in 24..36.
        auto jitter = [&](uint8_t v) {
            return static_cast<uint8_t>(
                std::clamp(v + random.Below(2 * spread + 1) - spread, 0, 255));
        };
        return ColourTriple{jitter(c.Blue), jitter(c.Green), jitter(c.Red)};
    });
}

// One grey-ramp expectation: N entries, a grey probe level, the entry ColorIndex must give the
// probe, and the spacing of the ramp's entries.
struct TGreyCase {
    int32_t N;
    uint8_t Probe;
    int32_t Index;
    int32_t EntryStep; // entry i is grey i x EntryStep
};

TEST(QuantizerGrey, RampWhateverTheLevels) {
    // Three grey levels, so the exact list would fit: the ramp still wins.
    const TPixelImage image = MakeImage(9, 4, [](int32_t x, int32_t) {
        return Grey(std::array<uint8_t, 3>{10, 77, 200}[x % 3]);
    });
    // The expected indices are not simply the nearest ramp entry. With N = 255, entries run 0..254
    // and probe 77 expects 76, even though entry 77 holds grey 77. These expectations agree with
    // probe * (N - 1) / 255 rounded down: 77 * 254 / 255 = 76.7 gives 76, and 77 * 15 / 255 = 4.5
    // gives 4.
    const TGreyCase cases[] = {
        {256, 77, 77, 1}, {256, 255, 255, 1}, {255, 255, 254, 1}, {255, 77, 76, 1},
        {16, 77, 4, 16},  {16, 255, 15, 16},  {16, 0, 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.N << " probe " << int{c.Probe});
        std::vector<ColourTriple> palette(static_cast<size_t>(c.N));
        TQuantizer q(image, c.N, palette.data());
        EXPECT_TRUE(q.IsGrey());
        // A grey ramp reports no exact list, even though the three levels would fit one.
        EXPECT_EQ(q.ExactCount(), 0);
        EXPECT_EQ(q.ColorIndex(Grey(c.Probe)), c.Index);
        for (int32_t i = 0; i < c.N; ++i)
            ASSERT_EQ(palette[static_cast<size_t>(i)], Grey(static_cast<uint8_t>(i * c.EntryStep)))
                << "entry " << i;
    }
}

TEST(QuantizerExact, FortyColoursInFirstAppearanceOrder) {
    // Colours appear in a scrambled order and repeat; a sentinel shows untouched entries.
    const std::vector<ColourTriple> colours = DistinctColours(40);
    std::vector<int32_t> order;
    // 17 is coprime to 40, so (17 i + 5) mod 40 visits each colour once: position 0 holds colour
    // 5, and position 1 holds colour 22.
    for (int32_t i = 0; i < 40; ++i)
        order.push_back((i * 17 + 5) % 40);
    // The 160 pixels repeat the 40-colour order four times. The first 40 pixels in raster order
    // therefore fix the palette order, and the repeats must not add entries.
    const TPixelImage image = MakeImage(16, 10, [&](int32_t x, int32_t y) {
        return colours[static_cast<size_t>(order[static_cast<size_t>((y * 16 + x) % 40)])];
    });
    const ColourTriple sentinel{1, 2, 3};
    // Entries 40 and up must keep the sentinel, so the exact method writes only as many entries as
    // it found colours.
    std::vector<ColourTriple> palette(255, sentinel);
    TQuantizer q(image, 255, palette.data());
    ASSERT_EQ(q.Method(), TMethod::Exact);
    EXPECT_FALSE(q.IsGrey());
    ASSERT_EQ(q.ExactCount(), 40);
    for (int32_t i = 0; i < 40; ++i) {
        const ColourTriple c = colours[static_cast<size_t>(order[static_cast<size_t>(i)])];
        EXPECT_EQ(palette[static_cast<size_t>(i)], c) << "entry " << i;
        EXPECT_EQ(q.ColorIndex(c), i);
    }
    for (size_t i = 40; i < palette.size(); ++i)
        EXPECT_EQ(palette[i], sentinel);
    // Colours absent from the list give -1. Black and DistinctColours(41)[40], which is {40, 1,
    // 7}, are both absent.
    EXPECT_EQ(q.ColorIndex(ColourTriple{0, 0, 0}), -1);
    EXPECT_EQ(q.ColorIndex(DistinctColours(41)[40]), -1);
}

TEST(QuantizerExact, ColourCountAgainstN) {
    struct TCase {
        int32_t Colours;
        int32_t N;
        TMethod Method;
    };
    // The exact list is taken only when the colour count is at most N. One colour more switches to
    // NeuQuant for N of 255 and 256, and to BoxSplit for N of 16 and 1.
    const TCase cases[] = {
        {256, 256, TMethod::Exact},    {257, 256, TMethod::NeuQuant}, {255, 255, TMethod::Exact},
        {256, 255, TMethod::NeuQuant}, {16, 16, TMethod::Exact},      {17, 16, TMethod::BoxSplit},
        {1, 1, TMethod::Exact},        {2, 1, TMethod::BoxSplit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Colours << " colours, N " << c.N);
        const std::vector<ColourTriple> colours = DistinctColours(c.Colours);
        // Reverse order of first appearance, so list order is not key order.
        const TPixelImage image = MakeImage(c.Colours, 2, [&](int32_t x, int32_t) {
            return colours[static_cast<size_t>(c.Colours - 1 - x)];
        });
        std::vector<ColourTriple> palette(static_cast<size_t>(c.N));
        TQuantizer q(image, c.N, palette.data());
        EXPECT_EQ(q.Method(), c.Method);
        // The learning methods report no exact list, so there is nothing further to compare.
        if (c.Method != TMethod::Exact) {
            EXPECT_EQ(q.ExactCount(), 0);
            continue;
        }
        ASSERT_EQ(q.ExactCount(), c.Colours);
        for (int32_t i = 0; i < c.Colours; ++i) {
            EXPECT_EQ(palette[static_cast<size_t>(i)],
                      colours[static_cast<size_t>(c.Colours - 1 - i)]);
            EXPECT_EQ(q.ColorIndex(palette[static_cast<size_t>(i)]), i);
        }
    }
}

TEST(QuantizerExact, ColorIndexMatchesLinearSearch) {
    // Images of random colours drawn from pools of several sizes; every pixel colour and a
    // run of absent colours must get the first position in the list, or -1.
    for (const int32_t poolSize : {2, 3, 31, 100, 200, 255, 256}) {
        SCOPED_TRACE(testing::Message() << "pool " << poolSize);
        TRandom random{static_cast<uint32_t>(poolSize) * 2654435761u};
        std::vector<ColourTriple> pool;
        for (int32_t i = 0; i < poolSize; ++i) {
            const uint32_t v = random.Next();
            // Half the pool from a tiny cube, so many keys differ in one low bit.
            pool.push_back(
                i % 2 ? ColourTriple{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}
                      : ColourTriple{uint8_t(v & 7), uint8_t((v >> 3) & 7), uint8_t((v >> 6) & 7)});
        }
        const TPixelImage image = MakeImage(37, 29, [&](int32_t, int32_t) {
            return pool[static_cast<size_t>(random.Below(poolSize))];
        });
        std::vector<ColourTriple> palette(256);
        TQuantizer q(image, 256, palette.data());
        // If every drawn colour happens to be grey, the grey ramp is chosen and the exact list
        // does not apply.
        if (q.IsGrey()) continue;
        ASSERT_EQ(q.Method(), TMethod::Exact);
        // Reference search: the first position among the first ExactCount entries that holds the
        // colour, or -1.
        const auto linear = [&](ColourTriple c) {
            for (int32_t i = 0; i < q.ExactCount(); ++i)
                if (palette[static_cast<size_t>(i)] == c) return i;
            return -1;
        };
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x)
                ASSERT_EQ(q.ColorIndex(image.Pixel(x, y)), linear(image.Pixel(x, y)));
        // All 512 colours with components 0..7 probe the miss path next to present keys that
        // differ in one low bit; v >> 6 stays within 0..7 because v is below 512.
        for (int32_t v = 0; v < 512; ++v) {
            const ColourTriple probe{uint8_t(v & 7), uint8_t((v >> 3) & 7), uint8_t(v >> 6)};
            ASSERT_EQ(q.ColorIndex(probe), linear(probe));
        }
        // White is outside the tiny cube and only present if a random pool colour equals it.
        ASSERT_EQ(q.ColorIndex(ColourTriple{255, 255, 255}), linear(ColourTriple{255, 255, 255}));
    }
}

TEST(QuantizerIndices, EveryPixelGetsWhatColorIndexGives) {
    // Pictures of every method, doubled (every row and pixel twice) and not, at widths that end
    // runs inside and at the end of the row scan's blocks.
    struct TCase {
        const char* What;
        int32_t N;
        TMethod Method;
        std::function<ColourTriple(int32_t, int32_t)> ColourAt;
    };
    const std::vector<ColourTriple> forty = DistinctColours(40);
    const std::vector<ColourTriple> many = DistinctColours(300);
    // Each case names the method that the 64-pixel-wide picture must produce. In "doubled", each
    // colour fills 2 x 2 blocks, and "too many" uses 300 colours for 256 entries.
    const TCase cases[] = {
        {"grey levels", 256, TMethod::Grey,
         [](int32_t x, int32_t y) { return Grey(static_cast<uint8_t>((x / 3 + y) * 9)); }},
        {"grey, more levels than entries", 16, TMethod::Grey,
         [](int32_t x, int32_t y) { return Grey(static_cast<uint8_t>(x * 7 + y)); }},
        {"forty colours in runs", 255, TMethod::Exact,
         [&](int32_t x, int32_t y) { return forty[static_cast<size_t>((x / 5 + y * 3) % 40)]; }},
        {"doubled", 256, TMethod::Exact,
         [&](int32_t x, int32_t y) { return forty[static_cast<size_t>((x / 2 * 7 + y / 2) % 40)]; }},
        {"one colour", 1, TMethod::Exact, [&](int32_t, int32_t) { return forty[3]; }},
        {"too many", 256, TMethod::NeuQuant,
         [&](int32_t x, int32_t y) { return many[static_cast<size_t>((x + y * 37) % 300)]; }},
    };
    for (const auto& c : cases) {
        for (const int32_t width : {1, 5, 6, 17, 33, 64}) {
            SCOPED_TRACE(testing::Message() << c.What << ", width " << width);
            const TPixelImage image = MakeImage(width, 9, c.ColourAt);
            std::vector<ColourTriple> palette(256), alone(256);
            TPixelImage indices;
            // Passing &indices asks for an index plane as well. The quantizer built without one
            // must pick the same method and the same palette.
            TQuantizer q(image, c.N, palette.data(), &indices);
            // The index plane changes nothing else.
            TQuantizer plain(image, c.N, alone.data());
            EXPECT_EQ(q.Method(), plain.Method());
            EXPECT_EQ(palette, alone);
            if (width == 64) {
                EXPECT_EQ(q.Method(), c.Method); // narrower ones may hold fewer colours
            }
            // Only the grey ramp and the exact list fill the plane; after learning it stays empty.
            if (q.Method() != TMethod::Grey && q.Method() != TMethod::Exact) {
                EXPECT_TRUE(indices.Empty());
                continue;
            }
            ASSERT_EQ(indices.Width(), width);
            ASSERT_EQ(indices.Height(), 9);
            // The plane holds one 8-bit index per pixel, at the same size as the image.
            ASSERT_EQ(indices.Kind(), TPixelKind::pk8g);
            for (int32_t y = 0; y < image.Height(); ++y)
                for (int32_t x = 0; x < width; ++x)
                    ASSERT_EQ(indices.Row(y)[x], q.ColorIndex(image.Pixel(x, y))) << x << "," << y;
        }
    }
}

TEST(QuantizerNeuQuant, SamplingFactor) {
    // The factor is 1 below 2000 pixels and grows with the pixel count. It never exceeds 30, even
    // at INT64_MAX, and exact halves round to the even neighbour.
    const std::pair<int64_t, int32_t> cases[] = {
        {0, 1},          {1999, 1},       {2000, 2},       {10000, 3}, {96 * 128, 3},
        {480 * 256, 13}, {640 * 480, 29}, {960 * 512, 30}, {76000, 8}, // 8.5 rounds to even
        {224000, 22},                                                  // 21.5 rounds to even
        {INT64_MAX, 30},
    };
    for (const auto& [pixels, factor] : cases)
        EXPECT_EQ(TQuantizer::SamplingFactor(pixels), factor) << pixels << " pixels";
}

// Every colour of the image gets a neuron at the smallest sum of component differences.
void ExpectNearestEntries(const TPixelImage& image, const TQuantizer& q,
                          const std::vector<ColourTriple>& palette) {
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            const ColourTriple c = image.Pixel(x, y);
            // The index is checked for range before it is used to read the palette.
            const int32_t index = q.ColorIndex(c);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, static_cast<int32_t>(palette.size()));
            int32_t best = INT_MAX;
            for (const auto& entry : palette)
                best = std::min(best, L1(entry, c));
            // Ties are allowed: the chosen entry need only reach the best distance, not be the
            // first entry that does.
            ASSERT_EQ(L1(palette[static_cast<size_t>(index)], c), best) << x << "," << y;
        }
    }
}

TEST(QuantizerNeuQuant, ImageSmallerThanTheSampleStep) {
    // 400 pixels, all different: fewer pixels than the sampling step of 499.
    const TPixelImage image = MakeImage(20, 20, [](int32_t x, int32_t y) {
        return ColourTriple{uint8_t(x * 12), uint8_t(y * 12), uint8_t(x * 5 + y * 7)};
    });
    std::vector<ColourTriple> palette(256);
    TQuantizer q(image, 256, palette.data());
    ASSERT_EQ(q.Method(), TMethod::NeuQuant);
    ExpectNearestEntries(image, q, palette);
}

TEST(QuantizerNeuQuant, LearnsClusteredColours) {
    const std::vector<ColourTriple> centres = {
        {30, 40, 200}, {200, 60, 20}, {20, 180, 40}, {240, 240, 90}, {90, 20, 110}};
    // Five centres, each component moved by up to 6, so every pixel lies within an L1 distance of
    // 18 from its centre.
    const TPixelImage image = ClusterImage(120, 100, centres, 6, 12345);
    for (const int32_t n : {255, 256, 128}) {
        SCOPED_TRACE(testing::Message() << "N " << n);
        std::vector<ColourTriple> palette(static_cast<size_t>(n));
        TQuantizer q(image, n, palette.data());
        ASSERT_EQ(q.Method(), TMethod::NeuQuant);
        ExpectNearestEntries(image, q, palette);
        int32_t worst = 0;
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x) {
                const ColourTriple c = image.Pixel(x, y);
                worst = std::max(worst, L1(palette[static_cast<size_t>(q.ColorIndex(c))], c));
            }
        // The bound of 24 allows an error slightly larger than the jitter of 18 the picture itself
        // contains.
        EXPECT_LE(worst, 24);
    }
}

TEST(QuantizerNeuQuant, RecordedPalettes) {
    // Entries recorded from this learning run. They move with any change of a constant, a
    // truncation, the unsigned reading of the bias, the sampling step or the sampling factor
    // (the first image samples every pixel, the second every 7th), so a change here needs a
    // reason. Untrained neurons keep their starting grey (entry i = i for N = 256).
    struct TCase {
        TPixelImage Image;
        std::vector<std::pair<int32_t, ColourTriple>> Entries;
    };
    const TCase cases[] = {
        {MakeImage(
             20, 20,
             [](int32_t x, int32_t y) {
                 return ColourTriple{uint8_t(x * 12), uint8_t(y * 12), uint8_t(x * 5 + y * 7)};
             }),
         {{0, {164, 52, 99}},
          {2, {160, 50, 96}},
          {64, {76, 6, 35}},
          {128, {130, 68, 94}},
          {200, {81, 180, 139}},
          {254, {254, 254, 254}}}},
        {MakeImage(300, 200,
                   [](int32_t x, int32_t y) {
                       return ColourTriple{uint8_t(x), uint8_t(y), uint8_t((x * y) >> 6)};
                   }),
         {{0, {197, 155, 216}},
          {2, {226, 163, 237}},
          {64, {192, 170, 14}},
          {128, {67, 165, 172}},
          {200, {22, 104, 35}},
          {255, {13, 190, 33}}}},
    };
    // The recorded entries assume N = 256. An index that no case lists is not checked.
    for (const auto& c : cases) {
        std::vector<ColourTriple> palette(256);
        TQuantizer q(c.Image, 256, palette.data());
        ASSERT_EQ(q.Method(), TMethod::NeuQuant);
        for (const auto& [index, entry] : c.Entries)
            EXPECT_EQ(palette[static_cast<size_t>(index)], entry)
                << c.Image.Width() << " x " << c.Image.Height() << " entry " << index;
    }
}

TEST(QuantizerLearning, SameImageSamePalette) {
    const TPixelImage image = MakeImage(300, 200, [](int32_t x, int32_t y) {
        return ColourTriple{uint8_t(x), uint8_t(y), uint8_t((x * y) >> 6)};
    });
    for (const int32_t n : {256, 16}) {
        std::vector<ColourTriple> first(static_cast<size_t>(n)), second(static_cast<size_t>(n));
        TQuantizer a(image, n, first.data());
        TQuantizer b(image, n, second.data());
        // The same 300 x 200 picture learns with NeuQuant at N = 256 and splits boxes at N = 16.
        EXPECT_EQ(a.Method(), n == 256 ? TMethod::NeuQuant : TMethod::BoxSplit);
        // Two runs must give equal palettes and equal indices, so the result may depend only on
        // the image and N.
        EXPECT_EQ(first, second);
        // Every 7th row and every 3rd column is sampled to compare the two mappings.
        for (int32_t y = 0; y < image.Height(); y += 7)
            for (int32_t x = 0; x < image.Width(); x += 3)
                ASSERT_EQ(a.ColorIndex(image.Pixel(x, y)), b.ColorIndex(image.Pixel(x, y)));
    }
}

TEST(QuantizerBoxSplit, EntriesAreTheMeansOfTheirBoxes) {
    // A smooth image of thousands of colours: all N boxes are made, and each entry is the mean,
    // in 5-bit cells, of the pixels that map to it.
    const TPixelImage image = MakeImage(128, 96, [](int32_t x, int32_t y) {
        return ColourTriple{uint8_t(x * 2), uint8_t(y * 2 + x / 4), uint8_t(255 - y * 2)};
    });
    for (const int32_t n : {16, 2, 127}) {
        SCOPED_TRACE(testing::Message() << "N " << n);
        std::vector<ColourTriple> palette(static_cast<size_t>(n));
        TQuantizer q(image, n, palette.data());
        ASSERT_EQ(q.Method(), TMethod::BoxSplit);
        // Per entry: the pixel count, then the sums of the 5-bit cells (component >> 3) of blue,
        // green and red.
        std::vector<std::array<int64_t, 4>> sums(static_cast<size_t>(n));
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x) {
                const ColourTriple c = image.Pixel(x, y);
                const int32_t k = q.ColorIndex(c);
                ASSERT_GE(k, 0);
                ASSERT_LT(k, n);
                auto& s = sums[static_cast<size_t>(k)];
                s[0] += 1;
                s[1] += c.Blue >> 3;
                s[2] += c.Green >> 3;
                s[3] += c.Red >> 3;
            }
        for (int32_t k = 0; k < n; ++k) {
            const auto& s = sums[static_cast<size_t>(k)];
            // Every box must receive some pixel, so all N boxes are built from colours the image
            // contains.
            ASSERT_GT(s[0], 0) << "box " << k << " unused";
            // Rounds the mean cell half up, then scales back by 8. A sum of 7 over 2 pixels gives
            // (14 + 2) / 4 = 4, so the entry component is 32.
            auto mean = [&](int64_t sum) {
                return static_cast<int32_t>((2 * sum + s[0]) / (2 * s[0]) * 8);
            };
            const ColourTriple& e = palette[static_cast<size_t>(k)];
            EXPECT_EQ(e.Blue, mean(s[1])) << "box " << k;
            EXPECT_EQ(e.Green, mean(s[2])) << "box " << k;
            EXPECT_EQ(e.Red, mean(s[3])) << "box " << k;
        }
    }
}

TEST(QuantizerBoxSplit, SeparatesClusters) {
    // Eight clusters, each far wider than a cell but far narrower than the gaps: with 16 boxes
    // every pixel lands in a box of its own cluster.
    std::vector<ColourTriple> centres;
    for (int32_t i = 0; i < 8; ++i)
        centres.push_back(ColourTriple{uint8_t(i & 1 ? 200 : 40), uint8_t(i & 2 ? 210 : 30),
                                       uint8_t(i & 4 ? 190 : 50)});
    const TPixelImage image = ClusterImage(90, 70, centres, 10, 777);
    std::vector<ColourTriple> palette(16);
    TQuantizer q(image, 16, palette.data());
    ASSERT_EQ(q.Method(), TMethod::BoxSplit);
    int32_t worst = 0;
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            const ColourTriple c = image.Pixel(x, y);
            worst = std::max(worst, L1(palette[static_cast<size_t>(q.ColorIndex(c))], c));
        }
    // The allowed error is 24 per component, summed over the three components.
    EXPECT_LE(worst, 3 * 24);
}

TEST(QuantizerBoxSplit, StopsWhenNoBoxCanBeSplit) {
    // 100 colours inside three 5-bit cells: only three boxes exist.
    const TPixelImage image = MakeImage(10, 10, [](int32_t x, int32_t y) {
        // Each component stays within base to base + 7, and 0, 64 and 160 are multiples of 8. So
        // each base's pixels share one 5-bit cell, with components >> 3 of 0, 8 or 20.
        const uint8_t base = std::array<uint8_t, 3>{0, 64, 160}[static_cast<size_t>(y % 3)];
        return ColourTriple{uint8_t(base + x % 8), uint8_t(base + y % 8), uint8_t(base + 1)};
    });
    const ColourTriple sentinel{1, 2, 3};
    std::vector<ColourTriple> palette(16, sentinel);
    TQuantizer q(image, 16, palette.data());
    ASSERT_EQ(q.Method(), TMethod::BoxSplit);
    std::set<int32_t> used;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            used.insert(q.ColorIndex(image.Pixel(x, y)));
    // Only boxes 0 to 2 are in use, and entry 3 keeps the sentinel, so no empty box writes an
    // entry.
    EXPECT_EQ(used, (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(palette[3], sentinel);
    // A colour far from the image still gets a box.
    const int32_t far = q.ColorIndex(ColourTriple{255, 0, 255});
    EXPECT_GE(far, 0);
    EXPECT_LT(far, 3);
}

TEST(Quantizer, RejectsBadArguments) {
    const TPixelImage image = MakeImage(2, 2, [](int32_t x, int32_t) { return Grey(uint8_t(x)); });
    // An N of 0 or of 257 throws invalid_argument.
    EXPECT_THROW(TQuantizer(image, 0, nullptr), std::invalid_argument);
    EXPECT_THROW(TQuantizer(image, 257, nullptr), std::invalid_argument);
    // A two-level (pk1g) image is refused even with a valid N.
    const TPixelImage twoLevel(8, 2, TPixelKind::pk1g);
    EXPECT_THROW(TQuantizer(twoLevel, 16, nullptr), std::invalid_argument);
    // An image without pixels is trivially grey.
    const TPixelImage empty;
    std::vector<ColourTriple> palette(4);
    EXPECT_TRUE(TQuantizer(empty, 4, palette.data()).IsGrey());
    // With N = 4, the empty image still fills a grey ramp, and entry 3 holds 192, which fits a
    // step of 64 between entries.
    EXPECT_EQ(palette[3], Grey(192));
}

} // namespace
} // namespace imaging
