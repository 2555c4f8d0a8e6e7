#pragma once
// What the converter's windows draw with besides their widgets: the face font and the little
// picture of the options area, made in code (no font or picture file is shipped).

#include <QFont>
#include <QPixmap>

namespace porteval {

// The face font of both windows: "MS Sans Serif" at 11 pixels (8 points), or the nearest
// sans-serif font where it is missing.
QFont FaceFont();

// The little picture in the options area, drawn here, with a key colour made transparent.
QPixmap OrnamentPicture();

} // namespace porteval
