// porteval: the converter window.

#include "converter/gui/main_window.h"
#include "converter/gui/single_instance.h"
#include "window_common/information_request.h"

#include "porteval_version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <exception>

namespace {

// Shows what escaped an event handler in a message box and carries on, as the old
// application object did; an exception of an unknown kind shows an empty message.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ShowException(QString::fromUtf8(error.what()));
        } catch (...) {
            ShowException(QString());
        }
        return false;
    }

    static void ShowException(const QString& message) {
        QMessageBox::critical(nullptr, QStringLiteral("Porteval"), message);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("porteval"));
    QApplication::setApplicationVersion(QStringLiteral(PORTEVAL_VERSION));
    // The name of the menu entry (porteval.desktop), which desktops match with the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("porteval"));
#ifndef Q_OS_WIN
    // --help and --version answer without a display, as on a terminal over ssh: no window is
    // shown, so the platform that needs no display serves.
    if (AsksOnlyForInformation(argc, argv)) qputenv("QT_QPA_PLATFORM", "minimal");
#endif
    TApplication app(argc, argv);

    // The application object has taken Qt's own options (-platform, -style...); anything else
    // but --help and --version is refused with a message (a message box on Windows).
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The converter window: converts the pictures of an RPG Maker 2000/2003 project into\n"
        "RPG Maker XP resources. porteval-cli does the same from a terminal."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    try {
        // A second start ends at once; the running instance comes to the front.
        porteval::TSingleInstance guard(porteval::TSingleInstance::DefaultKey());
        if (!guard.TryBecomeFirst()) return 0;

        porteval::TForm1 form;
        QObject::connect(&guard, &porteval::TSingleInstance::RaiseRequested, &form,
                         &porteval::TForm1::BringToFront);
        form.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        TApplication::ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        TApplication::ShowException(QString());
    }
    return 1;
}
