// porteval_screenshots: takes the converter's windows off the screen into PNG files for the
// documentation, as the window manager frames them: the main window with its options shown,
// the main window during a run over a small project made here, and the instructions window.
// Nothing of the user's is read or written. It needs a real display with a window manager
// (scripts/screenshots starts one).
//
// Usage: porteval_screenshots OUTPUT_FOLDER

#include "converter/gui/main_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using porteval::TForm1;

class TNoSettings : public porteval::TSettingsStore {
public:
    std::optional<QString> Read(const QString& name) override {
        const auto found = values_.find(name);
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }
    void Write(const QString& name, const QString& value) override { values_[name] = value; }

private:
    std::map<QString, QString> values_;
};

// The window as it is on the screen, with the frame and title bar of the window manager. Waits
// (a few seconds at most) until the window is shown, framed and painted.
QPixmap GrabFramed(QWidget& window) {
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() &&
           !(window.windowHandle() && window.windowHandle()->isExposed() &&
             window.frameGeometry() != window.geometry())) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Let pending paints reach the screen.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    const QRect frame = window.frameGeometry();
    return window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

// Grabs the window once the run has converted `atFile` files.
class TSnapshotForm : public TForm1 {
public:
    TSnapshotForm(int atFile, QString output)
        : TForm1(nullptr, std::make_unique<TNoSettings>()), atFile_(atFile),
          output_(std::move(output)) {}

    bool Saved = false;

    void SetTotalLabel(const std::string& text) override {
        TForm1::SetTotalLabel(text);
        ++labels_;
        // The first label is the count of files; the next ones follow each file done.
        if (labels_ == atFile_ + 1) Saved = GrabFramed(*this).save(output_);
    }

private:
    int atFile_;
    QString output_;
    int labels_ = 0;
};

// A picture of soft colour bands, the top-left pixel in the key colour.
QImage SamplePicture(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int band = (x + 2 * y + seed * 17) / 12;
            image.setPixelColor(x, y, QColor::fromHsv((band * 23 + seed * 40) % 360, 120, 220));
        }
    }
    image.setPixelColor(0, 0, QColor(255, 0, 255));
    return image;
}

bool Save(QWidget& widget, const QString& path) {
    widget.show();
    const bool saved = GrabFramed(widget).save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: porteval_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir output(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    QDir().mkpath(output.path());
    // A fixed scratch folder, so that the paths shown stay the same from one run to the next.
    QDir scratch(QDir::temp().filePath(QStringLiteral("porteval-sample")));
    scratch.removeRecursively();
    if (!scratch.mkpath(QStringLiteral("."))) return 1;
    QDir(scratch.path()).mkpath(QStringLiteral("Legend2000/Backdrop"));
    QDir(scratch.path()).mkpath(QStringLiteral("Legend2000/Panorama"));
    QDir(scratch.path()).mkpath(QStringLiteral("LegendXP"));
    const QString project =
        QDir::toNativeSeparators(scratch.filePath(QStringLiteral("Legend2000")));
    const QString target = QDir::toNativeSeparators(scratch.filePath(QStringLiteral("LegendXP")));
    const char* names[] = {"castle", "forest", "harbour", "meadow", "ruins", "sky", "village"};
    int seed = 0;
    for (const char* name : names) {
        const QString folder = seed % 2 ? QStringLiteral("Panorama") : QStringLiteral("Backdrop");
        SamplePicture(320, 240, seed++)
            .save(QDir(project).filePath(folder + QLatin1Char('/') + QLatin1String(name) + ".png"));
    }
    // The exchange files of a run go to the scratch folder.
    QDir::setCurrent(scratch.path());

    bool ok = true;
    {
        TForm1 form(nullptr, std::make_unique<TNoSettings>());
        form.RepProj->SetPath(project);
        form.RepDest->SetPath(target);
        form.BtnOptions->click();
        ok &= Save(form, output.filePath(QStringLiteral("porteval-main.png")));
        ok &= Save(*form.Form2, output.filePath(QStringLiteral("porteval-instructions.png")));
        form.Form2->hide();
    }
    {
        const QString path = output.filePath(QStringLiteral("porteval-run.png"));
        TSnapshotForm form(3, path);
        form.RepProj->SetPath(project);
        form.RepDest->SetPath(target);
        form.LMDButton3Click();
        form.Dossiers->SetChecked(0, true);  // Backdrop
        form.Dossiers->SetChecked(11, true); // Panorama
        form.show();
        form.BtnCommencer->click();
        while (form.Running())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("%s %s\n", form.Saved ? "wrote" : "FAILED", qPrintable(path));
        ok &= form.Saved;
    }
    QDir::setCurrent(QDir::tempPath());
    scratch.removeRecursively();
    return ok ? 0 : 1;
}
