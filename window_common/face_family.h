#pragma once

#include <QString>

// The font family that both windows ask for: their face is "MS Sans Serif". On Windows that is
// the first of "MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "DejaVu Sans", "Liberation
// Sans" and "Arial" that is really installed; elsewhere "MS Sans Serif" itself, which the font
// configuration maps to a sans-serif stand-in.
QString FaceFamily();
