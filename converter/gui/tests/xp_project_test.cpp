// Writing into an RPG Maker XP project from the window: the check box and the drop-down of the
// projects that RPG Maker XP's settings name (from a Wine prefix made here), the target field
// swapping folders with their settings, and a run that asks before replacing files.

#include "converter/gui/main_window.h"
#include "test_support.h"
#include "xp_projects/discovery.h"
#include "xp_projects/tests/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace guitest;
using porteval::TForm1;

class XpProjectTest : public testing::Test {
protected:
    // A window over in-memory settings holding `stored`.
    void MakeForm(std::map<QString, QString> stored = {}) {
        auto store = std::make_unique<TMemorySettings>();
        store->Values = std::move(stored);
        settings = store.get();
        form = std::make_unique<TForm1>(nullptr, std::move(store));
        form->MessageBox = [this](QMessageBox::Icon, const QString&, const QString& text) {
            messages.push_back(text);
        };
        form->AskReplace = [this](const QString&, const QString& text, const QString& details) {
            questions.push_back(text + "\n--\n" + details);
            return replace;
        };
    }

    QCheckBox* Box() const { return form->XpProjects->CheckBox(); }
    QComboBox* Projects() const { return form->XpProjects->Projects(); }

    // Presses Start and processes events until the worker has ended (a second run that the
    // window starts by itself included).
    void RunToTheEnd() {
        form->BtnCommencer->click();
        ASSERT_TRUE(WaitUntil([&] { return !form->Running(); })) << "the run did not end";
    }

    TScratch scratch;
    TMemorySettings* settings = nullptr;
    std::unique_ptr<TForm1> form;
    std::vector<QString> messages;
    std::vector<QString> questions;
    bool replace = false;
};

TEST_F(XpProjectTest, TheDropDownListsTheProjectsOfTheWinePrefix) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Wine prefixes and their drive links exist on Unix-like systems only";
#else
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString prefix = temp.filePath("prefix");
    MakeWinePrefix(prefix, UserRegWithBaseLocation("C:\\users\\Player\\My Documents\\RPGXP"));
    const QString base = prefix + "/drive_c/users/Player/My Documents/RPGXP";
    WriteFile(base + "/Legend/Game.exe");
    WriteFile(base + "/Legend/Game.rxproj");
    WriteFile(base + "/aurora/Game.exe");
    WriteFile(base + "/notes/readme.txt");
    ScopedEnv wine("WINEPREFIX", prefix.toUtf8());

    MakeForm({{"Dest", "/old/target"}});
    // Unticked: the target folder, the drop-down idle.
    EXPECT_EQ(Box()->text(), "Write into an RPG Maker XP project");
    EXPECT_FALSE(Box()->isChecked());
    EXPECT_FALSE(Projects()->isEnabled());
    EXPECT_EQ(form->LMDGroupBox1->title(), "Target folder (where resources will be saved) : ");

    Box()->click();
    // The launcher's projects, in its order; none chosen yet.
    EXPECT_EQ(form->XpProjects->Folders(),
              QStringList({QDir::toNativeSeparators(base + "/aurora"),
                           QDir::toNativeSeparators(base + "/Legend")}));
    EXPECT_EQ(Projects()->itemText(0), "aurora");
    EXPECT_TRUE(Projects()->isEnabled());
    EXPECT_EQ(Projects()->currentIndex(), -1);
    EXPECT_EQ(Projects()->placeholderText(), "Choose one of your projects");
    EXPECT_EQ(form->RepDest->Path(), "");
    EXPECT_EQ(form->LMDGroupBox1->title(),
              "RPG Maker XP project (resources go into its Graphics folders) : ");

    // Choosing a project puts its folder into the field and stores it as the XP project.
    emit Projects()->activated(1);
    EXPECT_EQ(form->RepDest->Path(), QDir::toNativeSeparators(base + "/Legend"));
    EXPECT_EQ(settings->Values["XPProj"], QDir::toNativeSeparators(base + "/Legend"));
    EXPECT_EQ(settings->Values["XPMode"], "1");
    EXPECT_EQ(settings->Values["Dest"], "/old/target");
    EXPECT_EQ(form->Snapshot().Layout, conversion::TOutputLayout::XpProject);

    // Unticked, the target folder comes back; ticked again, the project.
    Box()->click();
    EXPECT_EQ(form->RepDest->Path(), "/old/target");
    EXPECT_EQ(settings->Values["XPMode"], "0");
    EXPECT_EQ(form->Snapshot().Layout, conversion::TOutputLayout::CategoryFolders);
    Box()->click();
    EXPECT_EQ(Projects()->currentIndex(), 1);

    // The next session starts as this one ended.
    auto values = settings->Values;
    MakeForm(values);
    EXPECT_TRUE(Box()->isChecked());
    EXPECT_EQ(form->RepDest->Path(), QDir::toNativeSeparators(base + "/Legend"));
    EXPECT_EQ(Projects()->currentText(), "Legend");
#endif
}

TEST_F(XpProjectTest, WithoutProjectsTheDropDownSaysWhyAndTheFieldStillTakesAnyFolder) {
    MakeForm();
    form->XpProjects->ReadSetting = [] { return BaseLocation(); }; // RPG Maker XP never set up
    form->RepDest->ChooseFolder = [this](QWidget*, const QString&) { return scratch.TargetText(); };
    Box()->click();
    EXPECT_FALSE(Projects()->isEnabled());
    EXPECT_EQ(Projects()->currentText(), "No project...");
    EXPECT_EQ(Projects()->toolTip(), kNotInstalledText);

    form->RepDest->Browse();
    EXPECT_EQ(form->RepDest->Path(), scratch.TargetText());
    EXPECT_EQ(settings->Values["XPProj"], scratch.TargetText());

    // A projects folder without projects.
    QTemporaryDir empty;
    const QString folder = empty.path();
    form->XpProjects->ReadSetting = [folder] {
        BaseLocation location;
        location.Status = BaseLocationStatus::Found;
        location.Value = "C:\\Empty";
        location.LocalFolder = folder;
        return location;
    };
    form->XpProjects->Refresh();
    EXPECT_FALSE(Projects()->isEnabled());
    EXPECT_NE(Projects()->toolTip().indexOf("holds no project"), -1);
}

TEST_F(XpProjectTest, ARunWritesIntoTheGraphicsFoldersAndAsksBeforeReplacing) {
    WritePicture(scratch.Project / "Monster" / "slime.png", Picture(30, 30, 3));
    WritePicture(scratch.Project / "CharSet" / "hero.png", Picture(288, 256, 4));
    MakeForm();
    form->XpProjects->ReadSetting = [] { return BaseLocation(); };
    form->RepProj->SetPath(scratch.ProjectText());
    Box()->click();
    form->LMDButton3Click();
    for (int i = 0; i < form->Dossiers->Count(); ++i) {
        const QString name = form->Dossiers->Item(i)->text();
        form->Dossiers->SetChecked(i, name == "Monster" || name == "CharSet");
    }

    // Not a project yet: refused with the reason, nothing written.
    form->RepDest->SetPath(scratch.TargetText());
    form->BtnCommencer->click();
    EXPECT_FALSE(form->Running());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].indexOf("holds no Game.rxproj"), -1) << messages[0].toStdString();
    EXPECT_TRUE(FilesUnder(scratch.Target).empty());

    WriteBytes(scratch.Target / "Game.rxproj", "RPGXP 1.02\n");
    RunToTheEnd();
    ASSERT_EQ(messages.size(), 1u) << messages.back().toStdString();
    std::vector<std::string> expected{"Game.rxproj", "Graphics/Battlers/slime.png"};
    for (int n = 1; n <= 8; ++n)
        expected.push_back("Graphics/Characters/hero_" + std::to_string(n) + ".png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesUnder(scratch.Target), expected);
    const QImage slime(ToQString(scratch.Target / "Graphics" / "Battlers" / "slime.png"));
    EXPECT_EQ(slime.size(), QSize(60, 60));
    EXPECT_EQ(qAlpha(slime.pixel(0, 0)), 0); // the key colour, the top-left pixel's
    EXPECT_EQ(qAlpha(slime.pixel(59, 59)), 255);

    // Again: the window asks; Cancel keeps the files as they are.
    WriteBytes(scratch.Target / "Graphics" / "Battlers" / "slime.png", "the user's own");
    RunToTheEnd();
    ASSERT_EQ(questions.size(), 1u);
    const std::string question = questions[0].toStdString();
    EXPECT_NE(question.find("9 files of this conversion already exist in the RPG Maker XP project"),
              std::string::npos)
        << question;
    EXPECT_NE(question.find(QDir::toNativeSeparators("Graphics/Battlers/slime.png").toStdString()),
              std::string::npos)
        << question;
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->BtnCommencer->isEnabled());
    EXPECT_TRUE(Box()->isEnabled());
    EXPECT_TRUE(QImage(ToQString(scratch.Target / "Graphics" / "Battlers" / "slime.png")).isNull());

    // Replace: the run starts again by itself and writes them.
    replace = true;
    RunToTheEnd();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(QImage(ToQString(scratch.Target / "Graphics" / "Battlers" / "slime.png")).size(),
              QSize(60, 60));
    EXPECT_EQ(FilesUnder(scratch.Target), expected);
}

} // namespace
