// Conversion runs driven through the window: Start, the worker thread handing its steps to the
// window's thread, the live progress, the end of a run, failures, refusals and closing the
// window during a run.

#include "converter/core/converter.h"
#include "converter/core/paths.h"
#include "converter/core/tool_runner.h"
#include "converter/core/run_settings.h"
#include "converter/gui/main_window.h"
#include "test_support.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace guitest;
using porteval::TForm1;

// The window, recording the label and title texts a run shows, in order.
class TRecordingForm : public TForm1 {
public:
    using TForm1::TForm1;
    std::vector<std::string> Labels;
    std::vector<std::string> Titles;

    // View calls made on another thread than the window's.
    int OffThreadCalls = 0;

    void SetStatusText(conversion::TStatusPanel panel, const std::string& text) override {
        OffThreadCalls += QThread::currentThread() != thread();
        TForm1::SetStatusText(panel, text);
    }
    void SetTotalLabel(const std::string& text) override {
        OffThreadCalls += QThread::currentThread() != thread();
        Labels.push_back(text);
        TForm1::SetTotalLabel(text);
    }
    void SetApplicationTitle(const std::string& text) override {
        OffThreadCalls += QThread::currentThread() != thread();
        Titles.push_back(text);
        TForm1::SetApplicationTitle(text);
        WindowTitles.push_back(windowTitle().toStdString());
    }
    std::vector<std::string> WindowTitles;
};

class RunTest : public testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TRecordingForm>(nullptr, std::make_unique<TMemorySettings>());
        form->MessageBox = [this](QMessageBox::Icon, const QString&, const QString& text) {
            messages.push_back(text);
        };
        form->RepProj->SetPath(scratch.ProjectText());
        form->RepDest->SetPath(scratch.TargetText());
    }

    void Tick(std::initializer_list<const char*> names) {
        form->LMDButton3Click();
        for (const char* name : names) {
            for (int i = 0; i < form->Dossiers->Count(); ++i) {
                if (form->Dossiers->Item(i)->text() == QLatin1String(name)) {
                    form->Dossiers->SetChecked(i, true);
                }
            }
        }
    }

    // Presses Start and lets the window's thread run the steps until the worker has ended.
    void RunToTheEnd() {
        form->BtnCommencer->click();
        ASSERT_TRUE(WaitUntil([&] { return !form->Running(); })) << "the run did not end";
    }

    // The window is idle again, as the end of a run leaves it, with `status` in the status
    // bar's first panel.
    void ExpectRestored(const QString& status) {
        EXPECT_FALSE(form->Running());
        EXPECT_EQ(form->SB->PanelText(0), status);
        EXPECT_EQ(form->SB->PanelText(1), "");
        EXPECT_EQ(form->LblAvTotal->text(), "Total progress :");
        EXPECT_EQ(form->ApplicationTitle(), "Porteval");
        EXPECT_EQ(form->PB1->Percent(), 0);
        EXPECT_EQ(form->PB2->Percent(), 0);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 form->BtnCommencer, form->BtnQuitter, form->BtnInstr, form->RGLissage,
                 form->RepProj, form->RepDest, form->BtnOptions}) {
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        }
        EXPECT_EQ(form->OuterSize(), QSize(465, 319));
        EXPECT_EQ(form->BtnOptions->text(), "Show options");
    }

    TScratch scratch;
    std::unique_ptr<TRecordingForm> form;
    std::vector<QString> messages;
};

std::string NameOf(const std::filesystem::path& path) {
    const std::u8string name = path.generic_u8string();
    return std::string(name.begin(), name.end());
}

std::string Character(int n) {
    return NameOf(conversion::TConverter::CharacterFileName(n));
}
std::string AutoTile(int n) {
    return NameOf(conversion::TConverter::AutoTileFileName(n));
}

TEST_F(RunTest, RunOverASmallProjectConvertsEveryFileAndEndsReady) {
    WritePicture(scratch.Project / "Backdrop" / "field.bmp", Picture(40, 30, 1));
    WritePicture(scratch.Project / "Backdrop" / "sky.PNG", Picture(20, 10, 2));
    WritePicture(scratch.Project / "Monster" / "slime.png", Picture(30, 30, 3));
    WritePicture(scratch.Project / "CharSet" / "hero.png", Picture(288, 256, 4));
    WritePicture(scratch.Project / "ChipSet" / "tiles.bmp", Picture(480, 256, 5));
    // Ticked in another order than the table's; Panorama has no folder in the project.
    Tick({"Monster", "ChipSet", "Panorama", "Backdrop", "CharSet"});
    form->BtnOptions->click();
    ASSERT_EQ(form->OuterSize(), QSize(465, 509));

    form->BtnCommencer->click();
    // Start folds the options away and locks the choices while the worker runs.
    EXPECT_TRUE(form->Running());
    EXPECT_EQ(form->OuterSize(), QSize(465, 319));
    EXPECT_EQ(form->BtnOptions->text(), "Show options");
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->BtnCommencer, form->BtnQuitter, form->BtnInstr, form->RGLissage, form->RepProj,
             form->RepDest, form->BtnOptions}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    ASSERT_TRUE(WaitUntil([&] { return !form->Running(); }));

    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    ExpectRestored("5 files converted into " + scratch.TargetText());
    // Every step ran on the window's thread, handed over by the worker.
    EXPECT_EQ(form->OffThreadCalls, 0);

    std::vector<std::string> expected{"Backdrop/field.png", "Backdrop/sky.png",
                                      "ChipSet/tiles/tiles.png", "Monster/slime.png"};
    for (int n = 1; n <= 8; ++n)
        expected.push_back("CharSet/hero/" + Character(n));
    for (int n = 1; n <= 16; ++n)
        expected.push_back("ChipSet/tiles/" + AutoTile(n));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesUnder(scratch.Target), expected);
    EXPECT_EQ(QImage(ToQString(scratch.Target / "Backdrop" / "field.png")).size(), QSize(80, 60));

    // The label counted the five files; the title followed the whole-run meter to 100%.
    ASSERT_GE(form->Labels.size(), 3u);
    EXPECT_EQ(form->Labels.front(), "Total progress : 0/5files done");
    EXPECT_EQ(form->Labels[form->Labels.size() - 2], "Total progress : 5/5 files done");
    EXPECT_EQ(form->Labels.back(), "Total progress :");
    ASSERT_GE(form->Titles.size(), 3u);
    EXPECT_EQ(form->Titles.back(), "Porteval");
    EXPECT_EQ(form->Titles[form->Titles.size() - 2], "100% converted");
    // The window shows the progress before its caption, then the caption alone again.
    EXPECT_EQ(form->WindowTitles[form->WindowTitles.size() - 2],
              "100% converted - Porteval 1.0 by Varnock");
    EXPECT_EQ(form->windowTitle(), "Porteval 1.0 by Varnock");
    int previous = -1;
    for (size_t i = 1; i + 1 < form->Titles.size(); ++i) {
        const QString title = QString::fromStdString(form->Titles[i]);
        ASSERT_TRUE(title.endsWith("% converted")) << form->Titles[i];
        const int percent = title.section('%', 0, 0).toInt();
        EXPECT_GE(percent, previous);
        previous = percent;
    }
}

TEST_F(RunTest, FailureIsReportedAndTheWindowIsUsableAgain) {
    WritePicture(scratch.Project / "Backdrop" / "a.png", Picture(16, 16, 1));
    WriteBytes(scratch.Project / "Backdrop" / "b.png", "this is not a picture");
    WritePicture(scratch.Project / "Backdrop" / "c.png", Picture(16, 16, 2));
    Tick({"Backdrop"});
    // One file after the other, so that c is certain not to have started before b failed.
    form->Jobs = 1;

    RunToTheEnd();
    ASSERT_EQ(messages.size(), 1u);
    const std::string message = messages[0].toStdString();
    EXPECT_NE(message.find("b.png"), std::string::npos) << message;
    EXPECT_NE(message.find("Cannot convert"), std::string::npos) << message;
    // The run stopped at the failing file; what was written stays.
    EXPECT_EQ(FilesUnder(scratch.Target), std::vector<std::string>{"Backdrop/a.png"});
    ExpectRestored("Ready");

    // Usable again: the next run converts everything.
    std::filesystem::remove(scratch.Project / "Backdrop" / "b.png");
    RunToTheEnd();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(FilesUnder(scratch.Target),
              (std::vector<std::string>{"Backdrop/a.png", "Backdrop/c.png"}));
    ExpectRestored("2 files converted into " + scratch.TargetText());
}

TEST_F(RunTest, TheSuccessLineCountsTheFilesAndNamesTheTarget) {
    WritePicture(scratch.Project / "Backdrop" / "a.png", Picture(16, 16, 1));
    // A target typed with a trailing separator is shown as it is used.
    form->RepDest->Line()->setText(scratch.TargetText() + "/");
    Tick({"Backdrop"});
    RunToTheEnd();
    EXPECT_EQ(form->SB->PanelText(0), "1 file converted into " + scratch.TargetText());

    // Nothing to convert is said as such, not as a success over zero files.
    std::filesystem::create_directories(scratch.Project / "Panorama");
    Tick({"Panorama"});
    RunToTheEnd();
    EXPECT_EQ(form->SB->PanelText(0), "Nothing converted: no picture in the ticked folders");
    EXPECT_TRUE(messages.empty());

    // A long target folder is shortened in the panel and shown whole as its tooltip.
    const QString longTarget = scratch.TargetText() + "/" + QString("deep/").repeated(30) + "end";
    form->RepDest->SetPath(longTarget);
    Tick({"Backdrop"});
    RunToTheEnd();
    EXPECT_EQ(form->SB->PanelText(0),
              "1 file converted into " + QDir::toNativeSeparators(longTarget));
    EXPECT_TRUE(form->SB->Panel(0)->Shortened());
    EXPECT_EQ(form->SB->Panel(0)->toolTip(), form->SB->PanelText(0));
    // It gives way when the next run starts.
    form->BtnCommencer->click();
    EXPECT_EQ(form->SB->PanelText(0), "Ready");
    ASSERT_TRUE(WaitUntil([&] { return !form->Running(); }));
}

TEST_F(RunTest, StartWithoutUsableFoldersIsRefusedWithTheReason) {
    WritePicture(scratch.Project / "CharSet" / "hero.png", Picture(288, 256));
    struct Case {
        const char* What;
        QString Project, Target;
    };
    const Case cases[] = {
        {"no project folder", "", scratch.TargetText()},
        {"no target folder", scratch.ProjectText(), ""},
        {"target is the project", scratch.ProjectText(), scratch.ProjectText()},
        {"target is the project, written differently", scratch.ProjectText(),
         scratch.ProjectText() + "/"},
        // Remembered from an earlier session, since removed: the field still shows it.
        {"project folder removed", ToQString(scratch.Root / "removed"), scratch.TargetText()},
    };
    for (const Case& c : cases) {
        messages.clear();
        form->RepProj->SetPath(c.Project);
        form->RepDest->SetPath(c.Target);
        const auto reason = conversion::RefusalReason(form->Snapshot());
        ASSERT_TRUE(reason) << c.What;

        form->BtnCommencer->click();
        EXPECT_FALSE(form->Running()) << c.What;
        ASSERT_EQ(messages.size(), 1u) << c.What;
        EXPECT_EQ(messages[0].toStdString(), *reason) << c.What;
        if (c.What == std::string("project folder removed")) {
            EXPECT_TRUE(messages[0].startsWith("The project folder \"" + c.Project +
                                               "\" does not exist"))
                << messages[0].toStdString();
        }
        EXPECT_TRUE(form->BtnCommencer->isEnabled()) << c.What;
        EXPECT_TRUE(form->RepProj->isEnabled()) << c.What;
        EXPECT_EQ(form->SB->PanelText(0), "Ready") << c.What;
    }
    EXPECT_TRUE(FilesUnder(scratch.Target).empty());
    EXPECT_EQ(FilesUnder(scratch.Project), std::vector<std::string>{"CharSet/hero.png"});
}

TEST_F(RunTest, ClosingDuringARunStopsAfterTheCurrentFileThenCloses) {
    // Pictures large enough that the jobs, which do not wait for the window, are still far from
    // the last one when the close comes.
    const int files = 8;
    for (int i = 0; i < files; ++i) {
        WritePicture(scratch.Project / "Backdrop" / ("p" + std::to_string(i) + ".png"),
                     Picture(640, 480, i));
    }
    Tick({"Backdrop"});
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return form->isVisible(); }, 5000));

    bool closeAccepted = true;
    bool visibleAfterClose = false;
    bool asked = false;
    QObject::connect(form.get(), &TForm1::ApplicationTitleChanged, form.get(), [&] {
        if (asked) return;
        asked = true;
        // The close control of the window, pressed while the first file is converted.
        QTimer::singleShot(0, form.get(), [&] {
            closeAccepted = form->close();
            visibleAfterClose = form->isVisible();
        });
    });
    bool finished = false;
    QObject::connect(form.get(), &TForm1::WorkerFinished, form.get(), [&] { finished = true; });

    form->BtnCommencer->click();
    ASSERT_TRUE(WaitUntil([&] { return finished && !form->isVisible(); }));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(closeAccepted);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(messages.empty());
    const size_t written = FilesUnder(scratch.Target).size();
    EXPECT_GE(written, 1u);
    EXPECT_LT(written, static_cast<size_t>(files));
    EXPECT_EQ(form->SB->PanelText(0), "Ready");
}

TEST_F(RunTest, DestroyingTheWindowDuringARunDoesNotHang) {
    for (int i = 0; i < 4; ++i) {
        WritePicture(scratch.Project / "Backdrop" / ("p" + std::to_string(i) + ".png"),
                     Picture(32, 32, i));
    }
    Tick({"Backdrop"});
    form->BtnCommencer->click();
    ASSERT_TRUE(form->Running());
    QPointer<QThread> worker = form->Worker();
    form.reset(); // must let the worker end without waiting on it with the thread blocked
    EXPECT_TRUE(worker.isNull());
    EXPECT_LT(FilesUnder(scratch.Target).size(), 4u);
}

TEST_F(RunTest, ClosingTheWindowDuringASuper2xSaIRunRemovesTheExchangeFolder) {
    const fs::path tool =
        ProgramUnderTest().parent_path() / conversion::PathFromUtf8(conversion::ToolFileName);
    if (!fs::exists(tool)) GTEST_SKIP() << "no Super2xSaI tool beside porteval";
    const int files = 8;
    for (int i = 0; i < files; ++i)
        WritePicture(scratch.Project / "Backdrop" / ("p" + std::to_string(i) + ".png"),
                     Picture(640, 480, i));
    form->Converter().Conv().ToolPath = tool;
    form->RGLissage->Item(1)->click();
    Tick({"Backdrop"});
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return form->isVisible(); }, 5000));
    auto exchangeFolders = [] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(SandboxRoot() / "tmp"))
            count += entry.path().filename().string().rfind("porteval-", 0) == 0;
        return count;
    };
    int during = -1;
    QObject::connect(form.get(), &TForm1::ApplicationTitleChanged, form.get(), [&] {
        if (during >= 0) return;
        during = exchangeFolders();
        QTimer::singleShot(0, form.get(), [&] { form->close(); });
    });
    bool finished = false;
    QObject::connect(form.get(), &TForm1::WorkerFinished, form.get(), [&] { finished = true; });

    form->BtnCommencer->click();
    ASSERT_TRUE(WaitUntil([&] { return finished && !form->isVisible(); }));
    EXPECT_GE(during, 1); // the run's own folder and the jobs', under the temporary folder
    EXPECT_EQ(exchangeFolders(), 0);
    EXPECT_TRUE(messages.empty()); // a stop, not a failure
    EXPECT_LT(FilesUnder(scratch.Target).size(), static_cast<size_t>(files));
    EXPECT_FALSE(fs::exists(SandboxRoot() / "work" / "temp.bmp"));
}

} // namespace
