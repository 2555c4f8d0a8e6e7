// porteval_screenshots: takes the converter's windows off the screen into PNG files for the
// documentation, as the window manager frames them: the main window with its options shown,
// the main window during a run over a small project made here, the instructions window, and the
// main window writing into an RPG Maker XP project: its projects listed (from a Wine prefix made
// here), then asking before it replaces files.
// Nothing of the user's is read or written. It needs a real display with a window manager
// (scripts/screenshots starts one).
//
// Usage: porteval_screenshots OUTPUT_FOLDER

#include "converter/gui/main_window.h"
#include "xp_projects/base_location.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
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

// Waits (a few seconds at most) until the window is shown, framed by the window manager and
// painted.
void WaitShown(QWidget& window) {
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
}

// The part of the screen that `area` covers, whatever windows lie there.
QPixmap GrabScreen(QWidget& window, const QRect& area) {
    return window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
}

// The window as it is on the screen, with the frame and title bar of the window manager.
QPixmap GrabFramed(QWidget& window) {
    WaitShown(window);
    return GrabScreen(window, window.frameGeometry());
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

bool Report(bool saved, const QString& path) {
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

bool Save(QWidget& widget, const QString& path) {
    widget.show();
    return Report(GrabFramed(widget).save(path), path);
}

// A Wine prefix whose RPG Maker XP setting names a projects folder holding `projects`, each
// with its Game.exe and Game.rxproj. Returns the projects folder.
QString MakeWinePrefix(const QDir& prefix, const QStringList& projects) {
    const QString windowsFolder = QStringLiteral("C:\\users\\player\\Documents\\RPGXP");
    QDir(prefix.path()).mkpath(QStringLiteral("dosdevices"));
    QFile::link(QStringLiteral("../drive_c"), prefix.filePath(QStringLiteral("dosdevices/c:")));
    QFile reg(prefix.filePath(QStringLiteral("user.reg")));
    if (reg.open(QIODevice::WriteOnly))
        reg.write(
            "WINE REGISTRY Version 2\n\n[Software\\\\Enterbrain\\\\RPGXP]\n\"BaseLocation\"=\"" +
            windowsFolder.toUtf8().replace("\\", "\\\\") + "\"\n");
    const QString folder = prefix.filePath(QStringLiteral("drive_c/users/player/Documents/RPGXP"));
    for (const QString& name : projects) {
        QDir(folder).mkpath(name);
        for (const char* file : {"Game.exe", "Game.rxproj"}) {
            QFile marker(folder + QLatin1Char('/') + name + QLatin1Char('/') + QLatin1String(file));
            if (marker.open(QIODevice::WriteOnly)) marker.write("RPGXP\n");
        }
    }
    return folder;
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
    // Into an RPG Maker XP project: the projects that RPG Maker XP's setting names, listed.
    const QString projects =
        MakeWinePrefix(QDir(scratch.filePath(QStringLiteral("wine"))),
                       {QStringLiteral("Harbour Town"), QStringLiteral("Legend XP"),
                        QStringLiteral("Test Battles")});
    const QString xpProject = QDir::toNativeSeparators(projects + QStringLiteral("/Legend XP"));
    const auto readSetting = [&scratch] {
        return ReadWineBaseLocation(scratch.filePath(QStringLiteral("wine")));
    };
    {
        TForm1 form(nullptr, std::make_unique<TNoSettings>());
        form.XpProjects->ReadSetting = readSetting;
        form.RepProj->SetPath(project);
        form.RepDest->SetPath(target);
        form.XpProjects->CheckBox()->setChecked(true);
        form.RepDest->SetPath(xpProject);
        form.show();
        WaitShown(form);
        form.XpProjects->Projects()->showPopup();
        const QString path = output.filePath(QStringLiteral("porteval-xp-project.png"));
        ok &= Report(GrabFramed(form).save(path), path);
        form.XpProjects->Projects()->hidePopup();
    }
    // The same project, which holds the outputs of an earlier run already: the window asks.
    for (const char* name : names) {
        const bool panorama = QFileInfo::exists(project + QStringLiteral("/Panorama/") +
                                                QLatin1String(name) + QStringLiteral(".png"));
        const QString folder = xpProject + (panorama ? QStringLiteral("/Graphics/Panoramas")
                                                     : QStringLiteral("/Graphics/Battlebacks"));
        QDir().mkpath(folder);
        SamplePicture(640, 480, 0).save(folder + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
    {
        TForm1 form(nullptr, std::make_unique<TNoSettings>());
        form.XpProjects->ReadSetting = readSetting;
        form.RepProj->SetPath(project);
        form.XpProjects->CheckBox()->setChecked(true);
        form.RepDest->SetPath(xpProject);
        form.LMDButton3Click();
        form.Dossiers->SetChecked(0, true);  // Backdrop
        form.Dossiers->SetChecked(11, true); // Panorama
        form.show();
        WaitShown(form);
        const QString path = output.filePath(QStringLiteral("porteval-xp-replace.png"));
        bool saved = false, asked = false;
        // The question is modal: it is taken, then answered "Cancel", from a timer.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || asked) return;
            asked = true;
            WaitShown(*box);
            const QRect area = form.frameGeometry().united(box->frameGeometry());
            saved = GrabScreen(form, area).save(path);
            box->reject();
        });
        poll.start(50);
        form.BtnCommencer->click();
        while (form.Running())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ok &= Report(saved, path);
    }
    QDir::setCurrent(QDir::tempPath());
    scratch.removeRecursively();
    return ok ? 0 : 1;
}
