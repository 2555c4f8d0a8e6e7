// porteval: the converter window.

#include "converter/gui/main_window.h"
#include "converter/gui/single_instance.h"

#include <QApplication>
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
    TApplication app(argc, argv);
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
