#include "corvenna.h"

#include "glyphs.h"
#include "window_common/face_family.h"
#include "xp_projects/discovery.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>

#include <utility>

#ifdef Q_OS_WIN
#include "platform/windows_api.h"
// (after windows.h, which it needs)
#include <shellapi.h>
#endif

namespace {

const QString kEditPrefix = QStringLiteral("Edit ");
const QString kLaunchPrefix = QStringLiteral("Launch ");

// Rows 16 pixels high, the selected one in bold.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // No wider than the list: a long name is cut short with "…" rather than scrolled
    // sideways, which would give one list a scroll bar the other lacks.
    QSize sizeHint(const QStyleOptionViewItem& /*option*/,
                   const QModelIndex& /*index*/) const override {
        return {1, 16};
    }

    // True when the row's text is wider than the room the style gives it, so that it is drawn
    // cut short. `option` holds the view's settings and the row's rectangle and state.
    bool TextIsCut(QStyleOptionViewItem option, const QModelIndex& index) const {
        initStyleOption(&option, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
        // The styles keep this margin on both sides of the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return QFontMetrics(option.font).horizontalAdvance(option.text) >
               textRect.width() - 2 * margin;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected) option->font.setBold(true);
    }
};

void SetUpList(ProjectList* list, const QRect& geometry) {
    list->setGeometry(geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setItemDelegate(new RowDelegate(list));
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setIconSize(QSize(16, 16));
    list->setMouseTracking(true); // mouse moves without a button pressed are reported too
    QPalette palette = list->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Button));
    list->setPalette(palette);
}

// Wine's program when RPG Maker XP's files have to go through it; empty when they do not.
QString WineProgram() {
#ifdef Q_OS_WIN
    return {};
#else
    return QStandardPaths::findExecutable(QStringLiteral("wine"));
#endif
}

#ifdef Q_OS_WIN
// Opens `path` as the shell does on a double click, in the file's own folder: a game reads its
// Data and Graphics folders relative to the folder it starts in, as under Wine on other systems.
// SEE_MASK_FLAG_NO_UI makes the shell report a file type that no program opens, rather than
// asking the user to pick one.
OpenResult ShellOpen(const QString& path) {
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    const std::wstring folder =
        QDir::toNativeSeparators(QFileInfo(path).absolutePath()).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWDEFAULT;
    if (ShellExecuteExW(&info)) return OpenResult::Started;
    const DWORD error = GetLastError();
    if (error == ERROR_NO_ASSOCIATION || reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_NOASSOC)
        return OpenResult::NoProgram;
    return OpenResult::Failed;
}
#else
OpenResult ShellOpen(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? OpenResult::Started
                                                                : OpenResult::Failed;
}
#endif

} // namespace

int ProjectList::SelectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void ProjectList::SelectRow(int row) {
    if (row < 0 || row >= count())
        selectionModel()->clearSelection();
    else
        setCurrentRow(row);
}

void ProjectList::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    emit MouseDown();
}

void ProjectList::mouseMoveEvent(QMouseEvent* event) {
    QListWidget::mouseMoveEvent(event);
    emit MouseMove();
}

void ProjectList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    doubleClickPending_ = true;
}

void ProjectList::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (!std::exchange(doubleClickPending_, false)) return;
    emit DoubleClick();
}

bool ProjectList::RowIsCut(int row) const {
    const auto* delegate = dynamic_cast<const RowDelegate*>(itemDelegate());
    const QListWidgetItem* rowItem = item(row);
    if (!delegate || !rowItem) return false;
    const QModelIndex index = indexFromItem(rowItem);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    return delegate->TextIsCut(option, index);
}

QString ProjectList::RowToolTip(int row) const {
    if (!RowIsCut(row)) return QString();
    const QListWidgetItem* rowItem = item(row);
    const QString folder = rowItem->data(ProjectFolderRole).toString();
    return folder.isEmpty() ? rowItem->text()
                            : rowItem->text() + u'\n' + QDir::toNativeSeparators(folder);
}

bool ProjectList::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = index.isValid() ? RowToolTip(index.row()) : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    }
    return true;
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      nomsProj(new ProjectList(this)), exeProj(new ProjectList(this)),
      LMDButton1(new QPushButton(QStringLiteral("Quit"), this)), Label1(new QLabel(this)) {
    ErrorBox = [this](const QString& title, const QString& text) {
        QMessageBox::critical(isVisible() ? this : nullptr, title, text);
    };
    OpenDocument = ShellOpen;

    setWindowTitle(kApplicationTitle);
    setFixedSize(395, 269);
    QFont font(FaceFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    SetUpList(nomsProj, QRect(8, 8, 189, 226));
    nomsProj->addItem(QStringLiteral("No project..."));
    nomsProj->setEnabled(false);
    SetUpList(exeProj, QRect(196, 8, 189, 226));
    // One scroll bar, at the right edge, for both lists; the wheel still scrolls either.
    nomsProj->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    LMDButton1->setGeometry(294, 240, 91, 23);
    Label1->setText(QStringLiteral("Corvenna, by the Porteval team"));
    Label1->move(8, 244);
    Label1->adjustSize();

    connect(LMDButton1, &QPushButton::clicked, this, &TForm1::LMDButton1Click);
    connect(nomsProj, &ProjectList::MouseDown, this, &TForm1::nomsProjMouseDown);
    connect(nomsProj, &ProjectList::MouseMove, this, &TForm1::nomsProjMouseMove);
    connect(exeProj, &ProjectList::MouseDown, this, &TForm1::exeProjMouseDown);
    connect(exeProj, &ProjectList::MouseMove, this, &TForm1::exeProjMouseMove);
    connect(nomsProj, &ProjectList::DoubleClick, this, &TForm1::nomsProjDblClick);
    connect(exeProj, &ProjectList::DoubleClick, this, &TForm1::exeProjDblClick);

    // Whatever moves one list (the keyboard, the wheel, the scroll bar) moves the other, so
    // that a row's "Edit" and "Launch" always sit side by side and are selected together.
    for (auto [from, to] : {std::pair{nomsProj, exeProj}, std::pair{exeProj, nomsProj}}) {
        connect(from->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, from = from, to = to] { FollowSelection(from, to); });
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(),
                &QScrollBar::setValue);
    }
}

void TForm1::FollowSelection(const ProjectList* from, ProjectList* to) {
    const int row = from->SelectedRow();
    if (to->SelectedRow() != row) to->SelectRow(row);
}

QString TForm1::NoEditorText(const QString& winePrefix) {
    if (winePrefix.isEmpty())
        return QStringLiteral("RPG Maker XP is not installed: no program opens .rxproj files.");
    return QStringLiteral("RPG Maker XP is not installed in the Wine prefix \"") +
           QDir::toNativeSeparators(winePrefix) +
           QStringLiteral("\": no program opens .rxproj files.\nInstall it in this prefix, or "
                          "set WINEPREFIX to the prefix that holds it.");
}

bool TForm1::FormCreate(const BaseLocation& location) {
    const Discovery discovery = DiscoverProjects(location, kApplicationTitle);
    if (!discovery.Ok) {
        ErrorBox(discovery.ErrorTitle, discovery.ErrorText);
        return false;
    }
    BaseFolder = discovery.BaseFolder;
    WinePrefix = location.WinePrefix;

    nomsProj->setEnabled(true);
    nomsProj->clear();
    const QIcon editGlyph = ImageListGlyph(0);
    const QIcon gameGlyph = ImageListGlyph(1);
    for (const QString& project : discovery.Projects) {
        auto* edit = new QListWidgetItem(editGlyph, kEditPrefix + project);
        auto* game = new QListWidgetItem(gameGlyph, kLaunchPrefix + project);
        for (QListWidgetItem* item : {edit, game})
            item->setData(ProjectList::ProjectFolderRole, BaseFolder + project);
        nomsProj->addItem(edit);
        exeProj->addItem(game);
    }
    return true;
}

void TForm1::LMDButton1Click() {
    close();
}

void TForm1::nomsProjMouseDown() {
    exeProj->SelectRow(nomsProj->SelectedRow());
}
void TForm1::nomsProjMouseMove() {
    exeProj->SelectRow(nomsProj->SelectedRow());
}
void TForm1::exeProjMouseDown() {
    nomsProj->SelectRow(exeProj->SelectedRow());
}
void TForm1::exeProjMouseMove() {
    nomsProj->SelectRow(exeProj->SelectedRow());
}

void TForm1::nomsProjDblClick() {
    OpenSelected(nomsProj, kEditPrefix.size(), LaunchKind::Editor);
}
void TForm1::exeProjDblClick() {
    OpenSelected(exeProj, kLaunchPrefix.size(), LaunchKind::Game);
}

void TForm1::OpenSelected(const ProjectList* list, qsizetype prefixLength, LaunchKind kind) {
    const int row = list->SelectedRow();
    if (row >= 0) {
        ProjectName = list->item(row)->text().mid(prefixLength);
        const LaunchCommand command =
            BuildLaunchCommand(kind, BaseFolder + ProjectName, WineProgram());
        TargetPath = command.TargetPath;
        // Without RPG Maker XP, Wine would answer with boxes of its own after the launcher has
        // gone: the launcher looks first, says so itself and stays open.
        const bool noEditor = kind == LaunchKind::Editor && command.StartProgram &&
                              !WinePrefixOpens(WinePrefix, QStringLiteral(".rxproj"));
        if (noEditor) {
            ErrorBox(kApplicationTitle, NoEditorText(WinePrefix));
            return;
        }
        // Whether a started program runs is not checked: like the shell's opening of a
        // document, a launch that fails is not reported.
        if (command.StartProgram) {
            QProcess::startDetached(command.Program, command.Arguments, command.WorkingFolder);
        } else if (OpenDocument(command.TargetPath) == OpenResult::NoProgram &&
                   kind == LaunchKind::Editor) {
            ErrorBox(kApplicationTitle, NoEditorText(QString()));
            return;
        }
    }
    close();
}
