/*
 * Builds the windows' face font and their small ornament picture entirely in code. FaceFont
 * registers substitutes for "MS Sans Serif" once per process, then asks Qt which family it
 * actually matched and condenses the font unless it is one of three narrow faces. OrnamentPicture
 * paints a character grid into an image, enlarging each character to a 3 x 3 block. It then masks
 * the pixmap with the key colour.
 */
#include "converter/gui/window_assets.h"

#include "window_common/face_family.h"

#include <QBitmap>
#include <QFontInfo>
#include <QImage>

#include <array>

namespace porteval {

QFont FaceFont() {
    // A function-local static is initialised once, so the substitutions are inserted only on the
    // first call, however often the font is asked for.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"),
                                    QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)substituted;
    QFont font(FaceFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    // The usual stand-ins are wider than this narrow face: narrowed, their captions keep
    // within the widgets' fixed sizes.
    const QString family = QFontInfo(font).family();
    if (family != QLatin1String("MS Sans Serif") &&
        family != QLatin1String("Microsoft Sans Serif") && family != QLatin1String("Tahoma")) {
        font.setStretch(QFont::Condensed);
    }
    return font;
}

QPixmap OrnamentPicture() {
    // A little hero in a red cap, one character per 3 x 3 pixel cell; '.' is the key colour,
    // which becomes transparent.
    static constexpr std::array<const char*, 13> Cells{
        "....RRR....", //
        "...RRRRR...", //
        "..RRRRRRRr.", //
        "..HSSSSSH..", //
        "..SKSSSKS..", //
        "..SSSSSSS..", //
        "...SSMSS...", //
        "..BBBBBBB..", //
        ".SBBBYBBBS.", //
        ".SBBBBBBBS.", //
        "..BBBBBBB..", //
        "..NN...NN..", //
        ".NNN...NNN.", //
    };
    const QRgb key = qRgb(255, 0, 255);
    // Any character without a case, '.' included, falls to the key colour.
    const auto colour = [key](char cell) -> QRgb {
        switch (cell) {
        case 'R':
            return qRgb(0xc8, 0x20, 0x28);
        case 'r':
            return qRgb(0x80, 0x10, 0x18);
        case 'H':
            return qRgb(0x5a, 0x34, 0x18);
        case 'S':
            return qRgb(0xf6, 0xc8, 0x9a);
        case 'K':
            return qRgb(0x20, 0x20, 0x30);
        case 'M':
            return qRgb(0xb0, 0x50, 0x40);
        case 'B':
            return qRgb(0x28, 0x58, 0xb8);
        case 'Y':
            return qRgb(0xf0, 0xd0, 0x30);
        case 'N':
            return qRgb(0x40, 0x28, 0x18);
        default:
            return key;
        }
    };
    constexpr int Cell = 3;
    // 11 columns × 3 = 33 wide; 13 rows × 3 = 39 high, plus one spare row above and below for 41.
    QImage image(33, 41, QImage::Format_RGB32);
    // Prefilling with the key keeps the two spare rows and any unwritten pixels in the key colour.
    image.fill(key);
    for (int row = 0; row < static_cast<int>(Cells.size()); ++row) {
        // Each row string is walked up to its terminator, so the width comes from the strings
        // themselves.
        for (int column = 0; Cells[static_cast<size_t>(row)][column] != '\0'; ++column) {
            const QRgb value = colour(Cells[static_cast<size_t>(row)][column]);
            for (int dy = 0; dy < Cell; ++dy) {
                for (int dx = 0; dx < Cell; ++dx) {
                    // The 1 + shifts every cell down one pixel, leaving the top row as key colour.
                    image.setPixel(column * Cell + dx, 1 + row * Cell + dy, value);
                }
            }
        }
    }
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
    return picture;
}

} // namespace porteval
