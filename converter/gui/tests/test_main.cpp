#include "test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef PORTEVAL_TEST_FONT_DIR
    // Cross-built tests run under Wine, where the offscreen platform finds no usable font files
    // of its own and measures every caption far too wide: it is given the build machine's fonts,
    // among which the windows' face is chosen as on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", PORTEVAL_TEST_FONT_DIR);
#endif
    guitest::SetUpSandbox();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    guitest::RemoveSandbox();
    return status;
}
