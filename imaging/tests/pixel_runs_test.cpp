// The row kernels against their one-pixel-at-a-time definitions, over every length up to past
// two SSE blocks (so that block, word and tail paths all meet every kind of run end).

#include "imaging/pixel_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace imaging {
namespace {

// Bytes of `pixels` pixels in runs of 1 to 7 pixels of a few colours, with one byte to spare
// after the row as a picture's next row would give.
std::vector<uint8_t> RunsOfPixels(int32_t pixels, uint32_t seed) {
    std::vector<uint8_t> bytes(3 * static_cast<size_t>(pixels) + 1, 0xEE);
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int32_t x = 0; x < pixels;) {
        const uint32_t colour = next() % 5;
        // Colours that differ in one byte only, in each of the three places.
        const uint8_t pixel[3] = {uint8_t(colour == 1), uint8_t(colour == 2), uint8_t(colour == 3)};
        for (int32_t n = 1 + static_cast<int32_t>(next() % 7); n > 0 && x < pixels; --n, ++x)
            for (int c = 0; c < 3; ++c)
                bytes[3 * static_cast<size_t>(x) + c] = pixel[c];
    }
    return bytes;
}

TEST(PixelRuns, RunEndFindsTheFirstPixelUnlikeItsLeftNeighbour) {
    for (int32_t width = 2; width <= 40; ++width) {
        for (uint32_t seed = 0; seed < 6; ++seed) {
            const auto bytes = RunsOfPixels(width, seed);
            const auto* row = reinterpret_cast<const ColourTriple*>(bytes.data());
            for (int32_t x = 1; x < width; ++x) {
                int32_t expected = x;
                while (expected < width && row[expected] == row[expected - 1])
                    ++expected;
                ASSERT_EQ(runs::RunEnd(row, x, width), expected)
                    << "width " << width << " seed " << seed << " from " << x;
            }
        }
    }
    // One colour all along.
    const std::vector<uint8_t> flat(3 * 50, 7);
    EXPECT_EQ(runs::RunEnd(reinterpret_cast<const ColourTriple*>(flat.data()), 1, 50), 50);
}

TEST(PixelRuns, DoublingAndRowBuildingKernels) {
    for (size_t n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        auto in = RunsOfPixels(static_cast<int32_t>(n), static_cast<uint32_t>(n));
        std::vector<uint8_t> alpha(n), index(n);
        for (size_t i = 0; i < n; ++i) {
            alpha[i] = std::vector<uint8_t>{0, 255, 128, 255, 0, 0, 255}[i % 7];
            index[i] = static_cast<uint8_t>(i * 37);
        }

        std::vector<uint8_t> doubled(6 * n + 2, 0xAA);
        runs::DoublePixels(in.data(), n, doubled.data());
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(doubled[6 * i + c], in[3 * i + c]);
                ASSERT_EQ(doubled[6 * i + 3 + c], in[3 * i + c]);
            }
        EXPECT_EQ(doubled[6 * n], 0xAA); // nothing written past the row

        const uint32_t grey = runs::Key(ColourTriple{128, 129, 130});
        std::vector<uint8_t> greyed(6 * n + 2, 0xAA);
        runs::DoublePixelsOrGrey(in.data(), alpha.data(), n, grey, greyed.data());
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                const uint8_t want = alpha[i] == 0 ? uint8_t(128 + c) : in[3 * i + c];
                ASSERT_EQ(greyed[6 * i + c], want) << i;
                ASSERT_EQ(greyed[6 * i + 3 + c], want) << i;
            }
        EXPECT_EQ(greyed[6 * n], 0xAA);

        std::vector<uint8_t> bytes(2 * n + 1, 0xAA);
        runs::DoubleBytes(index.data(), n, bytes.data());
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(bytes[2 * i], index[i]);
            ASSERT_EQ(bytes[2 * i + 1], index[i]);
        }
        EXPECT_EQ(bytes[2 * n], 0xAA);

        std::vector<uint8_t> rows(n + 1, 0xAA);
        runs::IndexAfterTransparent(index.data(), alpha.data(), n, rows.data());
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(rows[i], alpha[i] == 255 ? uint8_t(index[i] + 1) : 0) << i;
        EXPECT_EQ(rows[n], 0xAA);

        std::vector<uint8_t> same(n, 255);
        EXPECT_TRUE(runs::AllBytesAre(same.data(), n, 255));
        same[n - 1] = 254;
        EXPECT_FALSE(runs::AllBytesAre(same.data(), n, 255));
        same[n - 1] = 255;
        same[0] = 0;
        EXPECT_FALSE(runs::AllBytesAre(same.data(), n, 255));

        // A fill writes its n bytes; with room, the bytes after them may change, never those
        // past the room.
        for (size_t room = n; room <= n + 8; room += 8) {
            std::vector<uint8_t> fill(room + 1, 0xAA);
            runs::FillBytes(fill.data(), n, room, 5);
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(fill[i], 5);
            EXPECT_EQ(fill[room], 0xAA);
        }
    }
}

} // namespace
} // namespace imaging
