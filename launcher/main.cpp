#include "corvenna.h"
#include "window_common/information_request.h"
#include "xp_projects/base_location.h"

#include "porteval_version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <exception>

int main(int argc, char** argv) {
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral(PORTEVAL_VERSION));
    // The name of the menu entry (corvenna.desktop), which desktops match with the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("corvenna"));
#ifndef Q_OS_WIN
    // --help and --version answer without a display: no window is shown, so the platform that
    // needs no display serves.
    if (AsksOnlyForInformation(argc, argv)) qputenv("QT_QPA_PLATFORM", "minimal");
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(kApplicationTitle);

    // The application object has taken Qt's own options (-platform, -style...); anything else
    // but --help and --version is refused with a message (a message box on Windows).
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the RPG Maker XP projects of the folder that RPG Maker XP's settings name, and\n"
        "opens one in the editor or starts its game."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    try {
        TForm1 form;
        // After an error box the program ends without showing the window, with a failure
        // status so that scripts starting the launcher can tell.
        if (!form.FormCreate(ReadBaseLocation())) return 1;
        form.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, kApplicationTitle, QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
