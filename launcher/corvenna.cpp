#include "corvenna.h"

#include "discovery.h"
#include "glyphs.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QUrl>

namespace {

const QString kEditPrefix = QStringLiteral("Edit ");
const QString kLaunchPrefix = QStringLiteral("Launch ");

// Rows 16 pixels high, the selected one in bold.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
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

void Launch(const LaunchCommand& command) {
    // Whether the program starts is not checked: like the shell's opening of a document,
    // a launch that fails is not reported.
    if (command.StartProgram)
        QProcess::startDetached(command.Program, command.Arguments, command.WorkingFolder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(command.TargetPath));
}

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
    emit DoubleClick();
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      nomsProj(new ProjectList(this)), exeProj(new ProjectList(this)),
      LMDButton1(new QPushButton(QStringLiteral("Quit"), this)), Label1(new QLabel(this)) {
    ErrorBox = [this](const QString& title, const QString& text) {
        QMessageBox::critical(isVisible() ? this : nullptr, title, text);
    };

    setWindowTitle(kApplicationTitle);
    setFixedSize(395, 269);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    SetUpList(nomsProj, QRect(8, 8, 189, 226));
    nomsProj->addItem(QStringLiteral("No project..."));
    nomsProj->setEnabled(false);
    SetUpList(exeProj, QRect(196, 8, 189, 226));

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
}

bool TForm1::FormCreate(const BaseLocation& location) {
    const Discovery discovery = DiscoverProjects(location, kApplicationTitle);
    if (!discovery.Ok) {
        ErrorBox(discovery.ErrorTitle, discovery.ErrorText);
        return false;
    }
    BaseFolder = discovery.BaseFolder;

    nomsProj->setEnabled(true);
    nomsProj->clear();
    const QPixmap imageList = MakeImageList1();
    const QIcon editGlyph = ImageListGlyph(imageList, 0);
    const QIcon gameGlyph = ImageListGlyph(imageList, 1);
    for (const QString& project : discovery.Projects) {
        nomsProj->addItem(new QListWidgetItem(editGlyph, kEditPrefix + project));
        exeProj->addItem(new QListWidgetItem(gameGlyph, kLaunchPrefix + project));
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
        Launch(command);
    }
    close();
}
