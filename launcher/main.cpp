#include "base_location.h"
#include "corvenna.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationDisplayName(kApplicationTitle);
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
