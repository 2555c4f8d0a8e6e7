#include "window_common/face_family.h"

#include <QFontDatabase>

QString FaceFamily() {
#ifdef Q_OS_WIN
    // Windows creates a font by the name asked for even when Qt's list of families lacks it:
    // under Wine, "MS Sans Serif" then gives Wine's imitation of the old bitmap face, which
    // draws badly at this size, while Qt reports a serif stand-in. The face is therefore
    // chosen among the families that are really there.
    for (const char* candidate : {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "DejaVu Sans",
                                  "Liberation Sans", "Arial"}) {
        const QString family = QString::fromLatin1(candidate);
        if (QFontDatabase::hasFamily(family)) return family;
    }
#endif
    return QStringLiteral("MS Sans Serif");
}
