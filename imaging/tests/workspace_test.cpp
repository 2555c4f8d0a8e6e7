#include "imaging/workspace.h"

#include <gtest/gtest.h>

using namespace imaging;

TEST(Workspace, StartsFilledWithBackground) {
    TWorkspace ws(13, 13, 0x968A54);
    EXPECT_EQ(ws.RawBitmap().GetPixel(12, 12), 0x968A54u);
}
