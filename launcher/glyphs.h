#pragma once

#include <QIcon>
#include <QPixmap>

// The picture of `ImageList1`: 32 x 16 pixels holding two 16 x 16 glyphs side by side, drawn at
// run time. The first column (a sheet with a pen) marks the editor rows of `nomsProj`, the
// second (a play sign) the game rows of `exeProj`. With `scale` 2 the same picture is drawn with
// twice the pixels (a device pixel ratio of 2), for screens scaled to 200 %.
QPixmap MakeImageList1(int scale = 1);

// One column of `ImageList1`: 0 for the editor glyph, 1 for the game one; sharp at 100 % and
// at 200 %.
QIcon ImageListGlyph(int column);
