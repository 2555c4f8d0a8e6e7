#include "corvenna.h"
#include "discovery.h"
#include "test_support.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Takes the place of the desktop's file opening.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder() { QDesktopServices::setUrlHandler("file", this, "Record"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> Urls;

public slots:
    void Record(const QUrl& url) { Urls << url; }
};

// A project name with characters that need care; Windows allows no double quote in names.
#ifdef Q_OS_WIN
const QString kQuest = "My 'Quest' #2";
#else
const QString kQuest = "My \"Quest\" #2";
#endif

class Window : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Temp.isValid());
        Root = QFileInfo(Temp.path()).canonicalFilePath();
        Base = Root + "/RPGXP";
        for (const QString& project : {QString("Alpha"), kQuest}) {
            WriteFile(Base + "/" + project + "/Game.exe");
            WriteFile(Base + "/" + project + "/Game.rxproj");
        }
        MakeFolder(Base + "/beta");
        MakeFolder(Root + "/no-wine");
        // A stand-in for Wine: writes its working folder, then one argument per line.
        WriteFile(Root + "/fake-wine/wine", "#!/bin/sh\n"
                                            "record=\"$(dirname \"$0\")/record.txt\"\n"
                                            "{ pwd -P; for arg in \"$@\"; do printf '%s\\n' "
                                            "\"$arg\"; done; } > \"$record.part\"\n"
                                            "mv \"$record.part\" \"$record\"\n");
        QFile::setPermissions(Root + "/fake-wine/wine",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    BaseLocation Location(const QString& folder) const {
        return {BaseLocationStatus::Found, "C:\\RPGXP", folder};
    }

    // The lines the fake wine wrote, once it has run; empty if it has not within a few seconds.
    QStringList WineRecord() const {
        const QString path = Root + "/fake-wine/record.txt";
        for (int i = 0; i < 500 && !QFileInfo::exists(path); ++i)
            QThread::msleep(20);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    static QPoint RowCentre(const ProjectList* list, int row) {
        return list->visualItemRect(list->item(row)).center();
    }

    QTemporaryDir Temp;
    QString Root;
    QString Base;
};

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

    TForm1 none;
    ASSERT_TRUE(none.FormCreate(Location(Base + "/beta")));
    EXPECT_TRUE(none.nomsProj->isEnabled());
    EXPECT_EQ(none.nomsProj->count(), 0);
    EXPECT_EQ(none.exeProj->count(), 0);
}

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

TEST_F(Window, MouseKeepsTheRowsInStep) {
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

    // The keyboard moves only the list it acts on.
    QTest::keyClick(right, Qt::Key_Up);
    EXPECT_EQ(right->SelectedRow(), 0);
    EXPECT_EQ(left->SelectedRow(), 1);
}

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
        UrlRecorder desktop;
        TForm1 form;
        ASSERT_TRUE(form.FormCreate(Location(Base)));
        form.show();
        ProjectList* list = c.Editor ? form.nomsProj : form.exeProj;
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, c.Row));

        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.TargetPath, c.Target);
        if (c.Wine) {
            EXPECT_TRUE(desktop.Urls.isEmpty());
            EXPECT_EQ(WineRecord(), c.WineRecord);
        } else {
            ASSERT_EQ(desktop.Urls.size(), 1);
            EXPECT_EQ(desktop.Urls[0].toLocalFile(), c.Target);
            EXPECT_FALSE(QFileInfo::exists(Root + "/fake-wine/record.txt"));
        }
    }
}

TEST_F(Window, DoubleClickWithoutRowAndQuitStartNothing) {
    ScopedEnv path("PATH", (Root + "/no-wine").toUtf8());
    UrlRecorder desktop;

    TForm1 empty;
    ASSERT_TRUE(empty.FormCreate(Location(Base + "/beta")));
    empty.show();
    QTest::mouseDClick(empty.exeProj->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(empty.isVisible());

    TForm1 form;
    ASSERT_TRUE(form.FormCreate(Location(Base)));
    form.show();
    QTest::mouseClick(form.nomsProj->viewport(), Qt::LeftButton, {}, RowCentre(form.nomsProj, 0));
    QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());

    EXPECT_TRUE(desktop.Urls.isEmpty());
    EXPECT_TRUE(form.TargetPath.isEmpty());
}

} // namespace

#include "window_test.moc"
