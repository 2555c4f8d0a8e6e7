// Resolution conversions shared by the BMP and PNG readers and writers.

#include "imaging/resolution.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace imaging {
namespace {

TEST(Resolution, ReadsPixelsPerMetreAsDotsPerInch) {
    struct TCase {
        int64_t PixelsPerMetre;
        int32_t DotsPerInch;
    };
    const TCase cases[] = {
        {0, DefaultResolution},  // no resolution recorded
        {19, DefaultResolution}, // under half a dot per inch
        {20, 1},                 // 0.508 dpi
        {2835, 72},
        {3780, 96},
        {3779, 96},
        {11811, 300},
        {4294967295, 109092169}, // the largest PNG pHYs value
        {-2835, -72},            // a BMP header's signed field; the load replaces it
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DotsPerInch(c.PixelsPerMetre), c.DotsPerInch) << c.PixelsPerMetre;
}

TEST(Resolution, WritesDotsPerInchAsPixelsPerMetre) {
    struct TCase {
        int32_t DotsPerInch;
        uint32_t PixelsPerMetre;
    };
    const TCase cases[] = {
        {0, 0}, {-72, 0}, {1, 39}, {72, 2835}, {96, 3780}, {300, 11811}, {INT32_MAX, INT32_MAX},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PixelsPerMetre(c.DotsPerInch), c.PixelsPerMetre) << c.DotsPerInch;
}

TEST(Resolution, EveryResolutionComesBackUnchanged) {
    for (int32_t dpi = 1; dpi <= 20000; ++dpi)
        ASSERT_EQ(DotsPerInch(PixelsPerMetre(dpi)), dpi);
}

} // namespace
} // namespace imaging
