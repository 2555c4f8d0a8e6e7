/*
 * Tests the launcher window TForm1 against a temporary folder tree, with no real program started.
 * SetUp builds a base folder holding two projects, "Alpha" and kQuest, each with a Game.exe and a
 * Game.rxproj. It also builds a "beta" folder with no files, an empty "no-wine" folder, a fake
 * wine shell script, and a Wine prefix whose registry opens .rxproj files. Prepare swaps the
 * form's OpenDocument and ErrorBox hooks for lambdas that record into Opened and Boxes, so
 * launches are only recorded and no box waits for a click. Each test builds a form, calls Prepare,
 * calls FormCreate with a BaseLocation, and shows the form. It then drives the two lists with
 * QTest mouse and key events and checks the selection, the scrolling, the tooltips, and what was
 * opened or passed to the fake wine.
 */
#include "corvenna.h"
#include "test_support.h"
#include "xp_projects/discovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A project name with characters that need care; Windows allows no double quote in names.
#ifdef Q_OS_WIN
const QString kQuest = "My 'Quest' #2";
#else
// The tests expect this project at row 1, after "Alpha", in both lists; it is the one whose paths
// go through quoting and argument passing.
const QString kQuest = "My \"Quest\" #2";
#endif

// Fixture shared by every test; each test gets a fresh temporary tree and empty Opened and Boxes
// lists.
class Window : public testing::Test {
protected:
    void SetUp() override {
        // Every path below hangs off Temp, so nothing can run without it.
        ASSERT_TRUE(Temp.isValid());
#ifndef Q_OS_WIN
        // No test starts the real Wine; those that need it put a fake one first.
        NoWine = std::make_unique<ScopedEnv>("PATH", (Temp.path() + "/no-wine").toUtf8());
#endif
        // canonicalFilePath resolves symlinks, so expected paths match what the fake wine records
        // with `pwd -P`, which prints the physical folder.
        Root = QFileInfo(Temp.path()).canonicalFilePath();
        Base = Root + "/RPGXP";
        // Each of the two projects gets both files, so it can be launched as a game and opened in
        // the editor.
        for (const QString& project : {QString("Alpha"), kQuest}) {
            WriteFile(Base + "/" + project + "/Game.exe");
            WriteFile(Base + "/" + project + "/Game.rxproj");
        }
        // A folder without Game.exe; the tests show it is not listed under Base, and FormCreate on
        // it yields two empty lists.
        MakeFolder(Base + "/beta");
        // PATH points here by default, so looking up wine finds nothing and launches go through
        // OpenDocument instead.
        MakeFolder(Root + "/no-wine");
        // A stand-in for Wine: writes its working folder, then one argument per line.
        WriteFile(Root + "/fake-wine/wine", "#!/bin/sh\n"
                                            "record=\"$(dirname \"$0\")/record.txt\"\n"
                                            "{ pwd -P; for arg in \"$@\"; do printf '%s\\n' "
                                            "\"$arg\"; done; } > \"$record.part\"\n"
                                            "mv \"$record.part\" \"$record\"\n");
        // The script must be executable by the owner, or a PATH lookup for wine would not find it.
        QFile::setPermissions(Root + "/fake-wine/wine",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A Wine prefix in which RPG Maker XP's editor opens .rxproj files.
        Prefix = Root + "/prefix";
        // The prefix the tests pass as Location's last field; its registry maps .rxproj to the
        // editor's open command.
        WriteFile(Prefix + "/system.reg",
                  "WINE REGISTRY Version 2\n"
                  "[Software\\\\Classes\\\\.rxproj]\n@=\"RPGXP.Project\"\n"
                  "[Software\\\\Classes\\\\RPGXP.Project\\\\shell\\\\open\\\\command]\n"
                  "@=\"\\\"C:\\\\RPGXP\\\\RPGXP.exe\\\" \\\"%1\\\"\"\n");
    }

    // The Windows path is a fixed value; `folder` is the local path that gets listed, and Prefix
    // is the Wine prefix.
    BaseLocation Location(const QString& folder) const {
        return {BaseLocationStatus::Found, "C:\\RPGXP", folder, Prefix};
    }

    // The window as the tests use it: the desktop's opening of files and the boxes recorded.
    void Prepare(TForm1& form) {
        // Each path the window asks the desktop to open is recorded, and the answer is whatever
        // the test has set in OpenAnswer.
        form.OpenDocument = [this](const QString& path) {
            Opened << path;
            return OpenAnswer;
        };
        // Title and text are appended in turn, so one box adds two entries to Boxes.
        form.ErrorBox = [this](const QString& title, const QString& text) {
            Boxes << title << text;
        };
    }

    // The lines the fake wine wrote, once it has run; empty if it has not within a few seconds.
    QStringList WineRecord() const {
        // The script writes record.txt.part and then renames it, so once record.txt exists it is
        // complete; the loop polls 500 times at 20 ms, at most 10 s.
        const QString path = Root + "/fake-wine/record.txt";
        for (int i = 0; i < 500 && !QFileInfo::exists(path); ++i)
            QThread::msleep(20);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The centre of a row's rectangle, in viewport coordinates, which is where QTest events must
    // be aimed.
    static QPoint RowCentre(const ProjectList* list, int row) {
        return list->visualItemRect(list->item(row)).center();
    }

    // A double click as the system delivers it to the list: the double-click event, then the
    // button coming up, which is when the list acts on it.
    static void DoubleClick(const ProjectList* list, QPoint at) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }

    // Removed with the fixture, and the whole tree with it.
    QTemporaryDir Temp;
    // Holds the PATH that points at the empty no-wine folder for the whole test; tests that need
    // the fake wine set their own PATH on top.
    std::unique_ptr<ScopedEnv> NoWine;
    QString Root;
    QString Base;
    QString Prefix;
    QStringList Opened;
    // Started by default; a test sets NoProgram to make the desktop report that no program opens
    // the file.
    OpenResult OpenAnswer = OpenResult::Started;
    QStringList Boxes;
};

// Before FormCreate, the window has a fixed 395×269 size with no minimize or maximize button, and
// the left list is disabled, showing only a placeholder row.
TEST_F(Window, StartingState) {
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), "Corvenna");
    EXPECT_EQ(form.minimumSize(), QSize(395, 269));
    EXPECT_EQ(form.maximumSize(), QSize(395, 269));
    EXPECT_FALSE(form.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowSystemMenuHint);

    EXPECT_EQ(form.nomsProj->geometry(), QRect(8, 8, 189, 226));
    EXPECT_FALSE(form.nomsProj->isEnabled());
    ASSERT_EQ(form.nomsProj->count(), 1);
    EXPECT_EQ(form.nomsProj->item(0)->text(), "No project...");
    EXPECT_EQ(form.exeProj->geometry(), QRect(196, 8, 189, 226));
    EXPECT_TRUE(form.exeProj->isEnabled());
    EXPECT_EQ(form.exeProj->count(), 0);
    EXPECT_EQ(form.LMDButton1->text(), "Quit");
    EXPECT_EQ(form.LMDButton1->geometry(), QRect(294, 240, 91, 23));
    EXPECT_EQ(form.Label1->pos(), QPoint(8, 244));
}

// After FormCreate, row n of the left list reads "Edit <name>" and row n of the right reads
// "Launch <name>", each with an icon, and no row starts selected.
TEST_F(Window, ListsProjectsInRowsThatMatch) {
    TForm1 form;
    ASSERT_TRUE(form.FormCreate(Location(Base)));
    EXPECT_TRUE(form.nomsProj->isEnabled());
    const QStringList names{"Alpha", kQuest};
    ASSERT_EQ(form.nomsProj->count(), 2);
    ASSERT_EQ(form.exeProj->count(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(form.nomsProj->item(row)->text(), "Edit " + names[row]);
        EXPECT_EQ(form.exeProj->item(row)->text(), "Launch " + names[row]);
        EXPECT_FALSE(form.nomsProj->item(row)->icon().isNull());
        EXPECT_FALSE(form.exeProj->item(row)->icon().isNull());
    }
    EXPECT_EQ(form.nomsProj->SelectedRow(), -1);
    EXPECT_EQ(form.exeProj->SelectedRow(), -1);

    // An existing folder with no projects still succeeds: the left list is enabled and both lists
    // are empty.
    TForm1 none;
    ASSERT_TRUE(none.FormCreate(Location(Base + "/beta")));
    EXPECT_TRUE(none.nomsProj->isEnabled());
    EXPECT_EQ(none.nomsProj->count(), 0);
    EXPECT_EQ(none.exeProj->count(), 0);
}

// Each failing BaseLocation makes FormCreate return false after exactly one box, and the
// placeholder row stays.
TEST_F(Window, ErrorBoxesEndTheProgram) {
    const struct {
        BaseLocation Location;
        QString Title;
        QString Text;
    } cases[] = {
        {{BaseLocationStatus::KeyMissing, {}, {}}, "Error", kNotInstalledText},
        {{BaseLocationStatus::ValueMissing, {}, {}}, "Error", kNotInstalledText},
        {{BaseLocationStatus::NotAString, {}, {}},
         "Corvenna",
         "Invalid data type for 'BaseLocation'"},
        {{BaseLocationStatus::Found, "D:\\My Games\\RPGXP", Root + "/gone"},
         "Error",
         "Error : The directory \"D:\\My Games\\RPGXP\\\" doesn't exist.\n"
         "Please check if it's correctly entered in RPG Maker XP."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TForm1 form;
        QStringList shown;
        form.ErrorBox = [&](const QString& title, const QString& text) { shown << title << text; };
        EXPECT_FALSE(form.FormCreate(c.Location));
        EXPECT_EQ(shown, QStringList({c.Title, c.Text}));
        EXPECT_EQ(form.nomsProj->item(0)->text(), "No project...");
    }
}

// ErrorBox is left as the form builds it, so FormCreate blocks in a modal box; a 10 ms timer finds
// the active modal widget, reads it and accepts it, which lets FormCreate return.
TEST_F(Window, ErrorBoxIsAModalMessageBox) {
    TForm1 form;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        }
    });
    poll.start(10);
    EXPECT_FALSE(form.FormCreate({BaseLocationStatus::KeyMissing, {}, {}}));
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, kNotInstalledText);
    EXPECT_EQ(icon, QMessageBox::Critical);
}

// A click, a drag or a key in either list moves the selection of both lists to the same row.
TEST_F(Window, TheRowsOfBothListsStayInStep) {
    TForm1 form;
    ASSERT_TRUE(form.FormCreate(Location(Base)));
    form.show();
    ProjectList* left = form.nomsProj;
    ProjectList* right = form.exeProj;

    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, RowCentre(left, 1));
    EXPECT_EQ(left->SelectedRow(), 1);
    EXPECT_EQ(right->SelectedRow(), 1);

    QTest::mouseClick(right->viewport(), Qt::LeftButton, {}, RowCentre(right, 0));
    EXPECT_EQ(right->SelectedRow(), 0);
    EXPECT_EQ(left->SelectedRow(), 0);

    // Dragging with the button held moves both.
    QTest::mousePress(left->viewport(), Qt::LeftButton, {}, RowCentre(left, 0));
    QTest::mouseMove(left->viewport(), RowCentre(left, 1));
    EXPECT_EQ(left->SelectedRow(), 1);
    EXPECT_EQ(right->SelectedRow(), 1);
    QTest::mouseRelease(left->viewport(), Qt::LeftButton, {}, RowCentre(left, 1));

    // So does the keyboard, in either list: a row's two halves are never apart.
    QTest::keyClick(right, Qt::Key_Up);
    EXPECT_EQ(right->SelectedRow(), 0);
    EXPECT_EQ(left->SelectedRow(), 0);
    QTest::keyClick(left, Qt::Key_Down);
    EXPECT_EQ(left->SelectedRow(), 1);
    EXPECT_EQ(right->SelectedRow(), 1);
}

// 40 extra projects, proj01 to proj40 (arg pads 7 to "07"), plus Alpha and kQuest make 42 rows,
// more than the list shows at once.
TEST_F(Window, ManyProjectsScrollAsOneTable) {
    for (int n = 1; n <= 40; ++n)
        WriteFile(Base + QString("/proj%1/Game.exe").arg(n, 2, 10, QChar('0')));
    // Applies on every system, so launching the game always goes through OpenDocument and lands in
    // Opened.
    ScopedEnv path("PATH", (Root + "/no-wine").toUtf8());
    TForm1 form;
    Prepare(form);
    ASSERT_TRUE(form.FormCreate(Location(Base)));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ProjectList* left = form.nomsProj;
    ProjectList* right = form.exeProj;
    ASSERT_EQ(right->count(), 42);
    // One scroll bar, on the right.
    EXPECT_EQ(left->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Scrolling the right list moves the left one to the same value.
    right->verticalScrollBar()->setValue(20);
    EXPECT_EQ(left->verticalScrollBar()->value(), 20);
    // End in the left list selects the last row (41) in both lists and scrolls both to the bottom.
    QTest::keyClick(left, Qt::Key_End);
    EXPECT_EQ(right->SelectedRow(), 41);
    EXPECT_EQ(right->verticalScrollBar()->value(), left->verticalScrollBar()->value());
    EXPECT_EQ(right->verticalScrollBar()->value(), right->verticalScrollBar()->maximum());

    // Side by side, the rows on screen are the same projects.
    for (const int y : {5, 100, 200}) {
        const QListWidgetItem* l = left->itemAt(10, y);
        const QListWidgetItem* r = right->itemAt(10, y);
        ASSERT_TRUE(l && r) << y;
        // mid(5) strips "Edit " and mid(7) strips "Launch "; for example, "Launch Alpha".mid(7) is
        // "Alpha", so equal results mean the two rows are the same project.
        EXPECT_EQ(l->text().mid(5), r->text().mid(7)) << y;
    }
    // A double click on a row's game part starts that row's game.
    const QPoint at(20, 100);
    // The row under this point depends on the scrolling above, so its name is read rather than
    // assumed.
    const QString name = right->itemAt(at)->text().mid(7);
    DoubleClick(right, at);
    EXPECT_EQ(form.ProjectName, name);
    EXPECT_EQ(Opened, QStringList({Base + "/" + name + "/Game.exe"}));
}

// The long name sorts third (row 2), after "Alpha" and "My ...", and is too wide for the list, so
// only that row is cut short.
TEST_F(Window, RowsCutShortShowTheWholeNameAndFolderAsATooltip) {
    const QString longName = "The Legend of the Seven Crystals, Director's Cut";
    WriteFile(Base + "/" + longName + "/Game.exe");
    TForm1 form;
    ASSERT_TRUE(form.FormCreate(Location(Base)));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ProjectList* right = form.exeProj;
    ASSERT_EQ(right->item(2)->text(), "Launch " + longName);
    EXPECT_FALSE(right->RowIsCut(0));
    EXPECT_TRUE(right->RowToolTip(0).isEmpty());
    EXPECT_TRUE(right->RowIsCut(2));
    // The tooltip is the row's text, a newline, and the project folder in native separators; a row
    // that fits has an empty tooltip.
    EXPECT_EQ(right->RowToolTip(2),
              "Launch " + longName + "\n" + QDir::toNativeSeparators(Base + "/" + longName));
    EXPECT_EQ(form.nomsProj->RowToolTip(2),
              "Edit " + longName + "\n" + QDir::toNativeSeparators(Base + "/" + longName));

    // Resting the mouse on the row shows it.
    const QPoint at = RowCentre(right, 2);
    // A ToolTip help event sent to the viewport, as resting the mouse there would send.
    QHelpEvent help(QEvent::ToolTip, at, right->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(right->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), right->RowToolTip(2));
    QToolTip::hideText();
}

// When no program opens .rxproj files, a double click on an Edit row shows one box, leaves the
// window open, and starts nothing; Launch still works afterwards.
TEST_F(Window, EditWithoutAnEditorSaysSoAndStaysOpen) {
    const QString bare = Root + "/bare-prefix";
    // A registry holding only its header line, so no program opens .rxproj files in this prefix.
    WriteFile(bare + "/system.reg", "WINE REGISTRY Version 2\n");
    const QString quest = Base + "/" + kQuest;
    const struct {
        const char* Name;
        bool Wine;
        BaseLocation Location;
        QString Text;
    } cases[] = {
        {"Wine prefix without RPG Maker XP",
         true,
         {BaseLocationStatus::Found, "C:\\RPGXP", Base, bare},
         "RPG Maker XP is not installed in the Wine prefix \"" + QDir::toNativeSeparators(bare) +
             "\": no program opens .rxproj files.\nInstall it in this prefix, or set WINEPREFIX "
             "to the prefix that holds it."},
        {"the desktop knows no program",
         false,
         {BaseLocationStatus::Found, "C:\\RPGXP", Base},
         "RPG Maker XP is not installed: no program opens .rxproj files."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
#ifdef Q_OS_WIN
        if (c.Wine) continue;
#endif
        // Removes the previous case's record, so neither WineRecord nor the check below sees stale
        // lines.
        QFile::remove(Root + "/fake-wine/record.txt");
        // The fake wine comes first; /bin and /usr/bin stay so its sh, dirname and mv can be
        // found. The ':' separator only matters for the Wine cases, which are skipped on Windows.
        ScopedEnv path("PATH",
                       (Root + (c.Wine ? "/fake-wine:/bin:/usr/bin" : "/no-wine")).toUtf8());
        Boxes.clear();
        Opened.clear();
        OpenAnswer = OpenResult::NoProgram;
        TForm1 form;
        Prepare(form);
        ASSERT_TRUE(form.FormCreate(c.Location));
        form.show();
        DoubleClick(form.nomsProj, RowCentre(form.nomsProj, 1));
        EXPECT_EQ(Boxes, QStringList({"Corvenna", c.Text}));
        EXPECT_TRUE(form.isVisible());
        // The target is set to the project file even though nothing opened it.
        EXPECT_EQ(form.TargetPath, quest + "/Game.rxproj");
        EXPECT_FALSE(QFileInfo::exists(Root + "/fake-wine/record.txt"));

        // The game still starts, and closes the launcher.
        DoubleClick(form.exeProj, RowCentre(form.exeProj, 1));
        EXPECT_FALSE(form.isVisible());
        // Still one box (title and text): a successful launch adds none.
        EXPECT_EQ(Boxes.size(), 2);
        if (c.Wine) {
            EXPECT_EQ(WineRecord(), QStringList({quest, quest + "/Game.exe"}));
        } else {
            EXPECT_EQ(Opened.back(), quest + "/Game.exe");
        }
    }
}

// A double click on a row hides the window, sets TargetPath, and opens the file either through
// OpenDocument or, when wine is on PATH, through the fake wine. Under Wine, the game runs as its
// own path, and the editor file goes through "start /unix"; both run with the project folder as
// the working folder.
TEST_F(Window, DoubleClickOpensTheProjectAndCloses) {
    const QString quest = Base + "/" + kQuest;
    const struct {
        const char* Name;
        bool Editor; // double click on nomsProj, else on exeProj
        int Row;
        bool Wine;
        QString Target;
        QStringList WineRecord; // working folder, then the arguments
    } cases[] = {
        {"game, desktop", false, 1, false, quest + "/Game.exe", {}},
        {"editor, desktop", true, 0, false, Base + "/Alpha/Game.rxproj", {}},
        {"game, Wine", false, 1, true, quest + "/Game.exe", {quest, quest + "/Game.exe"}},
        {"editor, Wine",
         true,
         1,
         true,
         quest + "/Game.rxproj",
         {quest, "start", "/unix", quest + "/Game.rxproj"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
#ifdef Q_OS_WIN
        if (c.Wine) continue; // Windows opens both files itself
#endif
        QFile::remove(Root + "/fake-wine/record.txt");
        ScopedEnv path("PATH",
                       (Root + (c.Wine ? "/fake-wine:/bin:/usr/bin" : "/no-wine")).toUtf8());
        Opened.clear();
        TForm1 form;
        Prepare(form);
        ASSERT_TRUE(form.FormCreate(Location(Base)));
        form.show();
        ProjectList* list = c.Editor ? form.nomsProj : form.exeProj;
        DoubleClick(list, RowCentre(list, c.Row));

        // Success hides the window and shows no box.
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.TargetPath, c.Target);
        EXPECT_TRUE(Boxes.isEmpty());
        if (c.Wine) {
            // With wine found, the desktop hook is never called.
            EXPECT_TRUE(Opened.isEmpty());
            EXPECT_EQ(WineRecord(), c.WineRecord);
        } else {
            EXPECT_EQ(Opened, QStringList({c.Target}));
            // Without wine, the fake script never ran, so no record exists.
            EXPECT_FALSE(QFileInfo::exists(Root + "/fake-wine/record.txt"));
        }
    }
}

// A double click below the rows of an empty list, and the Quit button after a plain click on a
// row, both hide the window and open nothing.
TEST_F(Window, DoubleClickWithoutRowAndQuitStartNothing) {
    ScopedEnv path("PATH", (Root + "/no-wine").toUtf8());

    TForm1 empty;
    Prepare(empty);
    ASSERT_TRUE(empty.FormCreate(Location(Base + "/beta")));
    empty.show();
    DoubleClick(empty.exeProj, QPoint(20, 20));
    EXPECT_FALSE(empty.isVisible());

    TForm1 form;
    Prepare(form);
    ASSERT_TRUE(form.FormCreate(Location(Base)));
    form.show();
    QTest::mouseClick(form.nomsProj->viewport(), Qt::LeftButton, {}, RowCentre(form.nomsProj, 0));
    QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());

    // Opened is shared by both forms, so this covers both; TargetPath is checked only for the
    // second.
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(form.TargetPath.isEmpty());
}

} // namespace
