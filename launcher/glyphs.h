#pragma once

#include <QIcon>
#include <QPixmap>

// The picture of `ImageList1`: 32 x 16 pixels holding two 16 x 16 glyphs side by side, drawn at
// run time. The first column (a sheet with a pen) marks the editor rows of `nomsProj`, the
// second (a play sign) the game rows of `exeProj`.
QPixmap MakeImageList1();

// One column of a picture made by MakeImageList1(): 0 for the editor glyph, 1 for the game one.
QIcon ImageListGlyph(const QPixmap& imageList, int column);
