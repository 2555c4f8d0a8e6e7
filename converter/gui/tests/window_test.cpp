// The main window and the instructions window without a run: widgets, defaults, handlers and
// the folder settings.

#include "converter/gui/main_window.h"
#include "test_support.h"

#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace guitest;
using porteval::TForm1;

// Each test builds its window through MakeForm, so folder settings live in a TMemorySettings and
// message boxes are recorded in `messages` instead of reaching the native store or a dialog the
// test would have to close.
class WindowTest : public testing::Test {
protected:
    // A window over in-memory settings holding `stored`.
    std::unique_ptr<TForm1> MakeForm(std::map<QString, QString> stored = {}) {
        auto store = std::make_unique<TMemorySettings>();
        store->Values = std::move(stored);
        // `settings` points at the store owned by the window made last. Each MakeForm call
        // replaces it, so a loop that builds one window per case checks only that window's writes.
        settings = store.get();
        // The constructor already reads the stored folders and may write some back, which is why
        // Values is filled before the store is handed over. A null parent makes the form a
        // top-level window.
        auto form = std::make_unique<TForm1>(nullptr, std::move(store));
        // The recorder is installed after construction, so only messages raised by later handlers
        // end up in `messages`.
        form->MessageBox = [this](QMessageBox::Icon, const QString&, const QString& text) {
            messages.push_back(text);
        };
        return form;
    }

    TMemorySettings* settings = nullptr;
    std::vector<QString> messages;
};

// Push, radio, check and tool buttons all derive from QAbstractButton and share one branch. Any
// other widget gives an empty caption, which ExpectNothingOverlapsOrIsCut treats as nothing to
// measure.
QString CaptionOf(const QWidget* widget) {
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    return QString();
}

TEST_F(WindowTest, FirstStartShowsTheDefaults) {
    auto form = MakeForm();

    EXPECT_EQ(form->windowTitle(), "Porteval 1.0 by Varnock");
    EXPECT_EQ(form->ApplicationTitle(), "Porteval");
    EXPECT_TRUE(form->RepProj->Path().isEmpty());
    EXPECT_TRUE(form->RepDest->Path().isEmpty());
    EXPECT_FALSE(form->RepProj->Line()->isReadOnly());
    // A fixed size, and no maximise button.
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(form->Form2->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->Form2->windowFlags() & Qt::CustomizeWindowHint);
    // Only the CharSet and ChipSet categories start ticked. Every other item must be unticked, and
    // the index is streamed out so a failure names the item.
    for (int i = 0; i < form->Dossiers->Count(); ++i) {
        const QString name = form->Dossiers->Item(i)->text();
        EXPECT_EQ(form->Dossiers->Checked(i), name == "CharSet" || name == "ChipSet") << i;
    }
    // Item 0 of RGLissage is the first filter. So AucunOptions is the enabled group while
    // Super2xSaiOptions keeps its default tick but stays disabled.
    EXPECT_EQ(form->RGLissage->ItemIndex(), 0);
    EXPECT_FALSE(form->AucunOptions->Checked(0));
    EXPECT_TRUE(form->AucunOptions->isEnabled());
    EXPECT_TRUE(form->Super2xSaiOptions->Checked(0));
    EXPECT_FALSE(form->Super2xSaiOptions->isEnabled());
    EXPECT_EQ(form->SB->PanelText(0), "Ready");
    EXPECT_EQ(form->SB->PanelText(1), "");
    EXPECT_EQ(form->LblAvTotal->text(), "Total progress :");
    EXPECT_EQ(form->PB1->Text(), "0%");
    EXPECT_EQ(form->PB2->Text(), "0%");
    // Options folded away.
    EXPECT_EQ(form->OuterSize(), QSize(465, 319));
    EXPECT_EQ(form->size(), QSize(458, 290));
    EXPECT_EQ(form->BtnOptions->text(), "Show options");
    EXPECT_FALSE(form->Running());
    EXPECT_FALSE(form->Form2->isVisible());
    // Nothing stored, nothing written.
    EXPECT_TRUE(settings->Writes.empty());
    EXPECT_TRUE(messages.empty());
}

// The widgets of `parent` that a user sees: shown, and not the workings of a Qt widget.
std::vector<QWidget*> VisibleChildren(const QWidget* parent) {
    // isVisibleTo(parent) also works before the window is shown, because it asks about visibility
    // relative to the parent. Only direct children are returned, so nested containers are checked
    // by calling ExpectNothingOverlapsOrIsCut on each one separately.
    std::vector<QWidget*> children;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(parent) && !child->objectName().startsWith("qt_"))
            children.push_back(child);
    return children;
}

// Where a widget's caption is drawn and how much room it has there; an empty room for widgets
// without a caption.
QRect CaptionRoom(const QWidget* widget) {
    // A group box title is given 8 pixels of inset on each side.
    if (qobject_cast<const QGroupBox*>(widget)) return widget->rect().adjusted(8, 0, -8, 0);
    if (qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QCheckBox*>(widget)) {
        // The caption starts after the indicator and five pixels of space.
        QStyleOptionButton option;
        option.initFrom(widget);
        // The indicator rectangle is in the widget's own coordinates. For example, an indicator
        // ending at x = 13 leaves the caption room starting at x = 18, because rect().left() is 0.
        const QRect indicator =
            widget->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, widget);
        return widget->rect().adjusted(indicator.right() + 5 - widget->rect().left(), 0, 0, 0);
    }
    // Push buttons keep 3 pixels on each side for their frame. A label may use its whole
    // rectangle.
    if (qobject_cast<const QPushButton*>(widget)) return widget->rect().adjusted(3, 0, -3, 0);
    if (qobject_cast<const QLabel*>(widget)) return widget->rect();
    // An empty room makes the caption check skip the widget.
    return {};
}

// Siblings under `parent` neither stick out of it nor cover each other (except the pairs in
// `onTop`: a widget placed over another by design), and every caption fits its widget, word
// wrapped where the widget wraps it.
void ExpectNothingOverlapsOrIsCut(const QWidget* parent,
                                  const std::vector<std::pair<QString, QString>>& onTop = {}) {
    const std::vector<QWidget*> children = VisibleChildren(parent);
    const auto name = [](const QWidget* w) { return w->objectName().toStdString(); };
    // Each pair of siblings is compared once (b > a). The `onTop` list is searched in both orders,
    // so the order of a pair's names does not matter.
    for (size_t a = 0; a < children.size(); ++a) {
        const QWidget* child = children[a];
        // contains() requires the child's whole geometry to lie inside the parent's rectangle;
        // touching the edge is allowed, crossing it is not.
        EXPECT_TRUE(parent->rect().contains(child->geometry()))
            << name(child) << " sticks out of " << name(parent);
        for (size_t b = a + 1; b < children.size(); ++b) {
            const QWidget* other = children[b];
            const bool allowed =
                std::find(onTop.begin(), onTop.end(),
                          std::pair(child->objectName(), other->objectName())) != onTop.end() ||
                std::find(onTop.begin(), onTop.end(),
                          std::pair(other->objectName(), child->objectName())) != onTop.end();
            if (!allowed) {
                EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                    << name(child) << " overlaps " << name(other) << " in " << name(parent);
            }
        }
        const QString caption = CaptionOf(child);
        const QRect room = CaptionRoom(child);
        // Widgets without a caption, or without a known caption room, are checked only for
        // placement.
        if (caption.isEmpty() || room.isEmpty()) continue;
        // A TWrapCheckBox is measured on its DisplayText, word-wrapped to the room's width. The
        // height check then catches a wrap that needs more lines than fit. Other captions are
        // measured on one line after trimming, because several of them end in a space.
        const auto* wrapping = qobject_cast<const porteval::TWrapCheckBox*>(child);
        const QRect needed = wrapping ? child->fontMetrics().boundingRect(room, Qt::TextWordWrap,
                                                                          wrapping->DisplayText())
                                      : child->fontMetrics().boundingRect(caption.trimmed());
        EXPECT_LE(needed.width(), room.width())
            << name(child) << ": \"" << caption.toStdString() << "\" is cut";
        EXPECT_LE(needed.height(), room.height())
            << name(child) << ": \"" << caption.toStdString() << "\" is cut";
    }
}

TEST_F(WindowTest, EveryWidgetShowsWholeAndApart) {
    auto form = MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // Folded: the status bar lies over the options area, which nothing else reaches into.
    EXPECT_EQ(form->size(), QSize(458, 290));
    for (QWidget* child : VisibleChildren(form.get())) {
        // Only widgets ending above LMDDrawEdge1 must keep clear of SB. When folded, SB covers the
        // options area below that line.
        if (child->geometry().bottom() < form->LMDDrawEdge1->y() && child != form->SB) {
            EXPECT_FALSE(child->geometry().intersects(form->SB->geometry()))
                << child->objectName().toStdString();
        }
    }

    // Unfolded: everything shows at once. The All and None buttons sit on the categories'
    // group, beside its last column of items.
    form->BtnOptionsClick();
    EXPECT_EQ(form->size(), QSize(458, 480));
    // LMDButton1 and LMDButton3 sit on Dossiers on purpose, so that pair is the only overlap
    // allowed at this level.
    ExpectNothingOverlapsOrIsCut(form.get(),
                                 {{"LMDButton1", "Dossiers"}, {"LMDButton3", "Dossiers"}});
    for (const QPushButton* button : {form->LMDButton1, form->LMDButton3}) {
        for (int i = 0; i < form->Dossiers->Count(); ++i) {
            const QCheckBox* item = form->Dossiers->Item(i);
            // The item's cell spans its column; what shows is its box and its caption.
            const int shown =
                CaptionRoom(item).left() + item->fontMetrics().horizontalAdvance(item->text());
            // The buttons' geometry is in form coordinates, so the item's origin is mapped into
            // the form before the two are compared.
            const QRect itemPlace(item->mapTo(form.get(), QPoint(0, 0)),
                                  QSize(shown, item->height()));
            EXPECT_FALSE(itemPlace.intersects(button->geometry()))
                << button->text().toStdString() << " covers " << item->text().toStdString();
        }
    }
    // The casts give the initializer list a single element type. Each container is then checked
    // for its own direct children.
    for (const QWidget* group :
         {static_cast<QWidget*>(form->LMDGroupBox2), static_cast<QWidget*>(form->LMDGroupBox1),
          static_cast<QWidget*>(form->RGLissage), static_cast<QWidget*>(form->Dossiers),
          static_cast<QWidget*>(form->Super2xSaiOptions), static_cast<QWidget*>(form->AucunOptions),
          static_cast<QWidget*>(form->RepProj), static_cast<QWidget*>(form->SB)}) {
        ExpectNothingOverlapsOrIsCut(group);
    }

    // Sizes as described: the status bar along the whole bottom edge with its two panels, the
    // meters across the window, the folder fields' browse buttons, the picture.
    EXPECT_EQ(form->SB->geometry(), QRect(0, 480 - 19, 458, 19));
    EXPECT_EQ(form->PB1->size(), QSize(441, 20));
    EXPECT_EQ(form->PB2->size(), QSize(441, 20));
    EXPECT_EQ(form->Image1->size(), QSize(33, 41));
}

TEST_F(WindowTest, WidgetsCarryTheirNamesAndCaptions) {
    auto form = MakeForm();
    form->show();
    form->BtnOptionsClick();
    // The window was unfolded at 306, which is why BtnOptions reads "Mask options". Captions are
    // compared exactly here, trailing spaces included, unlike the trimmed measurement above.
    const std::pair<const char*, const char*> captions[] = {
        {"LMDGroupBox2", "Project folder (which contains resources to convert) : "},
        {"LMDGroupBox1", "Target folder (where resources will be saved) : "},
        {"RGLissage", "Filter : "},
        {"BtnInstr", "Read me"},
        {"LMDLabel1", "Current folder progress :"},
        {"LblAvTotal", "Total progress :"},
        {"BtnOptions", "Mask options"},
        {"BtnCommencer", "Start"},
        {"BtnQuitter", "Quit"},
        {"LMDLabel3", "Options : "},
        {"Dossiers", "Select which resources you want to convert : "},
        {"LMDButton1", "All"},
        {"LMDButton3", "None"},
        {"Super2xSaiOptions", "Super2xSaI : "},
        {"AucunOptions", "No filter : "},
    };
    for (const auto& [name, caption] : captions) {
        // findChild searches recursively by object name, so every listed widget must carry its
        // name. The ASSERT stops before CaptionOf could receive a null pointer.
        const auto* widget = form->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(CaptionOf(widget), QString::fromUtf8(caption)) << name;
    }
    // These widgets have no caption to compare, so only their presence is checked.
    for (const char* name : {"RepProj", "RepDest", "PB1", "PB2", "SB", "LMDDrawEdge1", "Image1"})
        EXPECT_NE(form->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;

    EXPECT_EQ(form->RepProj->BrowseButton()->width(), 18);
    EXPECT_FALSE(form->LMDDrawEdge1->isEnabled());
    EXPECT_EQ(form->RGLissage->Item(0)->text(), "None");
    EXPECT_EQ(form->RGLissage->Item(1)->text(), "Super2xSaI");
    EXPECT_EQ(form->Super2xSaiOptions->Item(0)->text(),
              "Correct transparency problems                (May be very slow)");
    EXPECT_EQ(form->AucunOptions->Item(0)->text(), "Convert colors to 24 bits");
    EXPECT_EQ(form->SB->Panel(0)->width(), 240);
    EXPECT_EQ(form->SB->Panel(1)->width(), 150);

    // Sixteen categories in table order, column by column in four columns.
    const QStringList names{"Backdrop",     "Battle",   "Battle2", "BattleCharSet",
                            "BattleWeapon", "CharSet",  "ChipSet", "FaceSet",
                            "Frame",        "GameOver", "Monster", "Panorama",
                            "Picture",      "System",   "System2", "Title"};
    ASSERT_EQ(form->Dossiers->Count(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(form->Dossiers->Item(i)->text(), names[i]);
        const QPoint at = form->Dossiers->Item(i)->pos();
        // The head of item i's column is item (i / 4) * 4. For example, i = 6 has head 4: same x,
        // a lower y because 6 % 4 = 2, and an x greater than item 2 in the previous column.
        const QPoint first = form->Dossiers->Item((i / 4) * 4)->pos();
        EXPECT_EQ(at.x(), first.x()) << i; // one column per four items
        if (i % 4 != 0) {
            EXPECT_GT(at.y(), first.y()) << i; // going down the column
        }
        if (i >= 4) {
            EXPECT_GT(at.x(), form->Dossiers->Item(i - 4)->x()) << i;
        }
    }

    const QStringList hint = form->Super2xSaiOptions->toolTip().split('\n');
    // The tooltip's line count and end lines are pinned, so adding or splitting a line fails here.
    ASSERT_EQ(hint.size(), 10);
    EXPECT_EQ(hint.first(), "Cette option marche uniquement avec :");
    EXPECT_EQ(hint.last(), "soit transparent (sauf pour les Chipsets)");

    const QImage picture = form->Image1->pixmap().toImage();
    EXPECT_EQ(picture.size(), QSize(33, 41));
    // The picture's background is keyed out to full transparency. The centre of the 33 x 41 image
    // keeps an opaque pixel.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);     // the key colour is transparent
    EXPECT_EQ(qAlpha(picture.pixel(16, 20)), 255); // the figure is not
}

TEST_F(WindowTest, FilterSwitchesTheOptionGroupsAndKeepsTheTicks) {
    auto form = MakeForm();
    // All four tick combinations are tried. Switching the filter must only enable or disable the
    // option groups, never change their ticks.
    for (const bool correct : {false, true}) {
        for (const bool bits24 : {false, true}) {
            form->Super2xSaiOptions->SetChecked(0, correct);
            form->AucunOptions->SetChecked(0, bits24);

            form->RGLissage->Item(1)->click();
            EXPECT_EQ(form->RGLissage->ItemIndex(), 1);
            EXPECT_TRUE(form->Super2xSaiOptions->isEnabled());
            EXPECT_FALSE(form->AucunOptions->isEnabled());
            EXPECT_EQ(form->Super2xSaiOptions->Checked(0), correct);
            EXPECT_EQ(form->AucunOptions->Checked(0), bits24);

            form->RGLissage->Item(0)->click();
            EXPECT_FALSE(form->Super2xSaiOptions->isEnabled());
            EXPECT_TRUE(form->AucunOptions->isEnabled());
            EXPECT_EQ(form->Super2xSaiOptions->Checked(0), correct);
            EXPECT_EQ(form->AucunOptions->Checked(0), bits24);
            // After item 0 is clicked, the state that Snapshot builds for a run reports no filter.
            EXPECT_EQ(form->Snapshot().Filter, conversion::TFilter::None);
        }
    }
}

TEST_F(WindowTest, OptionsButtonAlternatesAndTheStatusBarFollowsTheBottomEdge) {
    auto form = MakeForm();
    // The window starts folded at 319, so the first click unfolds it to 509 and the captions
    // alternate from there.
    const int heights[] = {509, 319, 509, 319};
    const char* captions[] = {"Mask options", "Show options", "Mask options", "Show options"};
    for (int click = 0; click < 4; ++click) {
        form->BtnOptions->click();
        EXPECT_EQ(form->OuterSize(), QSize(465, heights[click])) << click;
        EXPECT_EQ(form->BtnOptions->text(), captions[click]) << click;
        // QRect::bottom() is top + height - 1, so equality means SB ends exactly on the window's
        // last row at both heights.
        EXPECT_EQ(form->SB->geometry().bottom(), form->height() - 1) << click;
    }
}

TEST_F(WindowTest, AllAndNoneTickEveryCategory) {
    auto form = MakeForm();
    form->LMDButton1->click();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(form->Dossiers->Checked(i)) << i;
    // Index 15 is the last of the 16 categories. Snapshot must reflect ticks made by the All
    // button, not only the defaults.
    EXPECT_TRUE(form->Snapshot().Ticked[15]);
    form->LMDButton3->click();
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(form->Dossiers->Checked(i)) << i;
}

TEST_F(WindowTest, StoredFoldersAreShownAndWrittenBackByTheirRules) {
    TScratch scratch;
    // This folder is never created under the scratch root, so it stands for a stored folder that
    // has since been removed.
    const QString removed = ToQString(scratch.Root / "removed");
    struct Case {
        const char* What;
        std::map<QString, QString> Stored;
        QString Project, Target;
        std::vector<QString> Writes;
    };
    // Stored folders are always shown. When written back, Proj comes before Dest, and Proj is
    // written only if it exists. Dest is written whether or not it exists.
    const Case cases[] = {
        {"project that exists",
         {{"Proj", scratch.ProjectText()}, {"Dest", scratch.TargetText()}},
         scratch.ProjectText(),
         scratch.TargetText(),
         {"Proj=" + scratch.ProjectText(), "Dest=" + scratch.TargetText()}},
        {"project removed since",
         {{"Proj", removed}, {"Dest", scratch.TargetText()}},
         removed,
         scratch.TargetText(),
         {"Dest=" + scratch.TargetText()}},
        {"target only, which need not exist",
         {{"Dest", removed}},
         "",
         removed,
         {"Dest=" + removed}},
    };
    for (const Case& c : cases) {
        auto form = MakeForm(c.Stored);
        EXPECT_EQ(form->RepProj->Path(), c.Project) << c.What;
        EXPECT_EQ(form->RepDest->Path(), c.Target) << c.What;
        EXPECT_EQ(settings->Writes, c.Writes) << c.What;
        // Snapshot's project folder matches the shown path, including the empty string when no
        // project was stored.
        EXPECT_EQ(form->Snapshot().ProjectFolder.string(), c.Project.toStdString()) << c.What;
    }
}

TEST_F(WindowTest, ChosenFoldersRaiseTheChangeHandlers) {
    TScratch scratch;
    auto form = MakeForm();
    std::vector<QString> starts;
    QString next;
    for (porteval::TFolderEdit* field : {form->RepProj, form->RepDest}) {
        // Both choosers capture `next` by reference, so each click returns whatever was assigned
        // just before it. `starts` records the folder each chooser opens at.
        field->ChooseFolder = [&](QWidget*, const QString& start) {
            starts.push_back(start);
            return next;
        };
    }

    next = scratch.ProjectText();
    form->RepProj->BrowseButton()->click();
    EXPECT_EQ(form->RepProj->Path(), scratch.ProjectText());
    next = ToQString(scratch.Root / "gone"); // a folder removed before it was chosen
    form->RepProj->BrowseButton()->click();
    EXPECT_EQ(form->RepProj->Path(), next);
    // An empty result stands for a cancelled chooser. The field must keep the folder it held, the
    // removed "gone".
    next.clear(); // the chooser was cancelled
    form->RepProj->BrowseButton()->click();
    EXPECT_EQ(form->RepProj->Path(), ToQString(scratch.Root / "gone"));

    next = ToQString(scratch.Root / "new target");
    form->RepDest->BrowseButton()->click();

    // The chooser starts at the folder chosen last; the project is stored only while it exists.
    EXPECT_EQ(starts, (std::vector<QString>{"", scratch.ProjectText(),
                                            ToQString(scratch.Root / "gone"), ""}));
    // The missing "gone" project is not stored, while a target that does not exist is.
    EXPECT_EQ(settings->Writes,
              (std::vector<QString>{"Proj=" + scratch.ProjectText(), "Dest=" + next}));
    EXPECT_TRUE(messages.empty());
}

TEST(FolderField, TypedAndPastedTextNamesAFolder) {
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    const QString sep = QDir::separator();
    const struct {
        QString Text, Folder;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"/games/My Project", QDir::toNativeSeparators("/games/My Project")},
        {"  /games/My Project/  ", QDir::toNativeSeparators("/games/My Project")},
        {"\"/games/My Project\"", QDir::toNativeSeparators("/games/My Project")},
        {"'/games/It''s'", QDir::toNativeSeparators("/games/It''s")},
        {"/games//old/../My Project/.", QDir::toNativeSeparators("/games/My Project")},
        {"file:///games/My%20Project", QDir::toNativeSeparators("/games/My Project")},
        {"~", home},
        {"~/RPG", home + sep + "RPG"},
        {"~other", "~other"},
    };
    for (const auto& c : cases) {
        // The cases show the cleanup rules. Spaces are trimmed and one pair of surrounding quotes
        // is removed, while inner quotes are kept. Trailing separators, "//", "." and ".." are
        // collapsed, and file URLs are decoded. "~" expands only alone or before a separator.
        // Results use native separators.
        EXPECT_EQ(porteval::TFolderEdit::FolderFromText(c.Text), c.Folder) << c.Text.toStdString();
    }
}

TEST_F(WindowTest, TypedPastedAndDroppedFoldersAreTakenAndStored) {
    TScratch scratch;
    auto form = MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // Typed, then Enter: shown as it will be used, and stored as a chosen folder would be.
    QLineEdit* line = form->RepProj->Line();
    line->setFocus();
    // Leading and trailing spaces and a trailing separator are typed on purpose; Return must
    // commit the cleaned path.
    QTest::keyClicks(line, " " + scratch.ProjectText() + "/ ");
    EXPECT_TRUE(settings->Writes.empty()); // nothing is stored while typing
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(line->text(), scratch.ProjectText());
    EXPECT_EQ(form->RepProj->Path(), scratch.ProjectText());

    // Pasted into the target field; the focus moving on ends the typing.
    form->RepDest->Line()->setFocus();
    QApplication::clipboard()->setText("\"" + scratch.TargetText() + "\"");
    // Ctrl+V pastes the quoted text. Moving the focus at 529 commits it just as Return does.
    QTest::keyClick(form->RepDest->Line(), Qt::Key_V, Qt::ControlModifier);
    form->BtnCommencer->setFocus();
    EXPECT_EQ(form->RepDest->Path(), scratch.TargetText());
    EXPECT_EQ(settings->Writes, (std::vector<QString>{"Proj=" + scratch.ProjectText(),
                                                      "Dest=" + scratch.TargetText()}));

    // A typed project folder that does not exist is shown but not stored; Start refuses it.
    const QString missing = ToQString(scratch.Root / "missing");
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, missing);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(form->RepProj->Path(), missing);
    // The count stays at the two earlier writes, because a missing project is not stored.
    EXPECT_EQ(settings->Writes.size(), 2u);
    // Start must refuse to run and report the missing folder once, with the path quoted as it was
    // shown.
    form->BtnCommencer->click();
    EXPECT_FALSE(form->Running());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("\"" + missing + "\" does not exist"))
        << messages[0].toStdString();

    // Dropped from a file manager: a folder is taken, a file or a remote address is not.
    std::filesystem::create_directories(scratch.Root / "dropped");
    WriteBytes(scratch.Root / "picture.png", "not a folder");
    // Like a real drag, the drop is sent only if the enter event was accepted. sendEvent delivers
    // both synchronously, so the result is known on return.
    const auto drop = [&](QMimeData& data) {
        const QPoint at = form->RepProj->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->RepProj, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->RepProj, &dropped);
        return dropped.isAccepted();
    };
    QMimeData file, remote, folder, text;
    file.setUrls({QUrl::fromLocalFile(ToQString(scratch.Root / "picture.png"))});
    remote.setUrls({QUrl("https://example.com/project")});
    // A file is listed before the folder, so the field takes the first URL that names a folder
    // instead of rejecting the whole drop.
    folder.setUrls({QUrl::fromLocalFile(ToQString(scratch.Root / "picture.png")),
                    QUrl::fromLocalFile(ToQString(scratch.Root / "dropped"))});
    // Plain text with a trailing newline is accepted and cleaned into the project folder.
    text.setText(scratch.ProjectText() + "\n");
    EXPECT_FALSE(drop(file));
    EXPECT_FALSE(drop(remote));
    // Rejected drops leave the field unchanged, still showing the missing folder.
    EXPECT_EQ(form->RepProj->Path(), missing);
    EXPECT_TRUE(drop(folder));
    EXPECT_EQ(form->RepProj->Path(), ToQString(scratch.Root / "dropped"));
    EXPECT_EQ(settings->Writes.back(), "Proj=" + ToQString(scratch.Root / "dropped"));
    EXPECT_TRUE(drop(text));
    EXPECT_EQ(form->RepProj->Path(), scratch.ProjectText());
}

TEST_F(WindowTest, LookThatOnlyPaintingShows) {
    auto form = MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // The remark of the Super2xSaI option goes whole onto its own line.
    const auto* option = static_cast<porteval::TWrapCheckBox*>(form->Super2xSaiOptions->Item(0));
    // The run of spaces inside the option's text becomes a line break in the drawn caption, so the
    // parenthesised remark moves whole onto its own line.
    EXPECT_EQ(option->DisplayText(), "Correct transparency problems\n(May be very slow)");
    EXPECT_EQ(static_cast<porteval::TWrapCheckBox*>(form->Dossiers->Item(0))->DisplayText(),
              "Backdrop");

    // An empty whole-run meter is pale, a full one green: an empty meter must not look done.
    const auto colourAt = [](QWidget* widget, QPoint at) {
        // grab() renders the widget as it would be painted. The pixel at (10, 4) lies inside the
        // meter's bar.
        return widget->grab().toImage().pixelColor(at);
    };
    const QPoint inside(10, 4);
    const QColor empty = colourAt(form->PB2, inside);
    EXPECT_GT(empty.lightness(), 200) << empty.name().toStdString();
    // A meter at 10 of 10 is full. Show copies its state into PB2's display.
    conversion::TProgressMeter full;
    full.SetMaximum(10);
    full.SetValue(10);
    form->PB2->Show(full);
    const QColor done = colourAt(form->PB2, inside);
    EXPECT_LT(done.lightness(), 200) << done.name().toStdString();
    EXPECT_GT(done.green(), done.red() + 60) << done.name().toStdString();

    // Folded, the status bar lies over the options' separator line, which must not show
    // through it.
    const QImage bar = form->SB->grab().toImage();
    // This is the separator's row in SB's own coordinates. The ASSERT confirms that, while folded,
    // SB actually reaches over the line.
    const int lineRow = form->LMDDrawEdge1->y() - form->SB->y();
    ASSERT_GE(lineRow, 0);
    const QColor face = form->palette().color(QPalette::Window);
    // A pixel 20 pixels inside the first panel's right edge must show the window face colour, not
    // the separator line.
    EXPECT_EQ(bar.pixelColor(form->SB->Panel(0)->width() - 20, lineRow).rgb(), face.rgb());
}

TEST_F(WindowTest, WindowsStayOnTheScreen) {
    auto form = MakeForm();
    const QRect area = form->screen()->availableGeometry();
    // The offscreen platform places a framed window a border's width (2 pixels) off where it
    // was asked to: that much is let pass.
    const auto onScreen = [&](const QRect& frame) {
        return area.marginsAdded(QMargins(2, 2, 2, 2)).contains(frame);
    };
    // A screen just taller than the unfolded window, as at a large scale factor.
    form->move(area.left() + 10, area.bottom() - 350);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(onScreen(form->frameGeometry())) << form->frameGeometry().y();
    form->BtnOptions->click();
    EXPECT_TRUE(onScreen(form->frameGeometry())) << form->frameGeometry().y();
    EXPECT_NEAR(form->frameGeometry().left(), area.left() + 10, 2); // moved up only

    // BtnInstr's click blocks in the instructions window's modal loop. This zero-delay timer runs
    // inside that loop, checks the placement, then clicks LMDButton1 to close the window so the
    // click returns. With Form2 as the timer's context, the call is dropped if Form2 is destroyed
    // first.
    QTimer::singleShot(0, form->Form2, [&] {
        EXPECT_TRUE(onScreen(form->Form2->frameGeometry()));
        form->Form2->LMDButton1->click();
    });
    // At this spot a 466 x 473 window cannot fit on screen, so showing it must bring it back onto
    // the screen.
    form->Form2->move(area.right() - 100, area.bottom() - 100);
    form->BtnInstr->click();
}

TEST_F(WindowTest, FailureToStoreASettingIsShownAndTheWindowStaysUsable) {
    TScratch scratch;
    auto form = MakeForm();
    settings->FailWrites = true;
    form->RepDest->ChooseFolder = [&](QWidget*, const QString&) { return scratch.TargetText(); };
    // With writes failing, one message must name the setting that could not be stored. The chosen
    // folder is still shown and the window stays usable.
    form->RepDest->BrowseButton()->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("\"Dest\"")) << messages[0].toStdString();
    EXPECT_EQ(form->RepDest->Path(), scratch.TargetText());
    EXPECT_TRUE(form->RepDest->isEnabled());
    EXPECT_TRUE(form->BtnCommencer->isEnabled());
}

TEST_F(WindowTest, UserSettingsLiveUnderQuorvastOstrel) {
    const TKeptUserSettings kept;
    // `kept` restores the user's settings when the test ends. Clearing them first makes Proj the
    // only stored value.
    ClearSettings();
    TScratch scratch;
    StoreSetting("Proj", scratch.ProjectText());
    {
        // The default constructor uses the native settings instead of an injected store. The block
        // destroys the form before the stored values are read back.
        TForm1 form; // the user's own settings
        EXPECT_EQ(form.RepProj->Path(), scratch.ProjectText());
        form.RepDest->ChooseFolder = [&](QWidget*, const QString&) { return scratch.TargetText(); };
        form.RepDest->BrowseButton()->click();
    }
    EXPECT_EQ(StoredSetting("Dest").toString(), scratch.TargetText());
    EXPECT_EQ(StoredSetting("Proj").toString(), scratch.ProjectText());
    // On Windows the native settings stay in the registry path shown. Elsewhere the file must lie
    // under the sandbox root that SetUpSandbox moved the settings location to.
    const QSettings native(QSettings::NativeFormat, QSettings::UserScope, "Quorvast", "Ostrel");
#ifdef Q_OS_WIN
    EXPECT_EQ(native.fileName(), "\\HKEY_CURRENT_USER\\Software\\Quorvast\\Ostrel");
#else
    EXPECT_TRUE(native.fileName().startsWith(QString::fromStdString(SandboxRoot().string())))
        << native.fileName().toStdString();
#endif
}

TEST_F(WindowTest, ReadMeShowsTheInstructionsUntilOk) {
    auto form = MakeForm();
    porteval::TForm2* instructions = form->Form2;
    EXPECT_EQ(instructions->windowTitle(), "Instructions");
    // The instructions window has a fixed size, separate from the main window's.
    EXPECT_EQ(instructions->size(), QSize(466, 473));

    const QString text = instructions->LMDSimpleLabel1->text();
    EXPECT_TRUE(text.startsWith("This program allows you to convert your RM2000 and RM2003 "
                                "project's resources into RPG Maker XP resources.\n\nHow to use "
                                "it :\n\n1) Select the folder"));
    EXPECT_TRUE(text.contains("\n                           (If you choose this filter, you "
                              "should keep selected the option \n"));
    EXPECT_TRUE(text.contains("else on your PC, as it uses a lot of CPU time, to prevent any "
                              "crash.\n\n"));
    // The text, then each credit line after a blank line.
    const QStringList lines = text.split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[lines.size() - 5], "else on your PC, as it uses a lot of CPU time, to prevent "
                                       "any crash.");
    EXPECT_TRUE(lines[lines.size() - 4].isEmpty());
    EXPECT_TRUE(lines[lines.size() - 3].startsWith("Porteval"));
    EXPECT_TRUE(lines[lines.size() - 2].isEmpty());
    EXPECT_TRUE(lines[lines.size() - 1].contains("Super2xSaI"));
    EXPECT_TRUE(lines[lines.size() - 1].contains("Derek Liauw Kie Fa"));
    EXPECT_EQ(instructions->LMDSimpleLabel6->text(), "Download RPG Maker XP in good french ");
    EXPECT_EQ(instructions->LMDSimpleLabel7->text(), "HERE");

    std::vector<QUrl> opened;
    // Opening the link is recorded instead of starting a browser. Returning true reports that the
    // URL was opened.
    instructions->OpenUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    bool wasModal = false;
    // Runs inside the modal loop started at 709. It checks modality while the window is up, clicks
    // the link once, then closes the window with OK.
    QTimer::singleShot(0, instructions, [&] {
        wasModal = instructions->isVisible() && instructions->isModal();
        instructions->LMDSimpleLabel7Click();
        instructions->LMDButton1->click();
    });
    form->BtnInstr->click(); // returns when OK has closed the window
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(instructions->isVisible());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), "https");
    // After the modal window closes, the main window's Start button is enabled again.
    EXPECT_TRUE(form->BtnCommencer->isEnabled());
}

} // namespace
