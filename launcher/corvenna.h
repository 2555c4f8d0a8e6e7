#pragma once

#include "launch_command.h"
#include "xp_projects/base_location.h"

#include <QListWidget>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The application title and the window's caption.
inline const QString kApplicationTitle = QStringLiteral("Corvenna");

// What became of handing a file to the desktop (the Windows shell) to open.
enum class OpenResult {
    Started,
    NoProgram, // no program is associated with the file's type
    Failed,
};

// One of the two project lists. It reports mouse presses, moves and double clicks after the
// list itself has handled them, so that the row under the mouse is already selected; a double
// click is reported wherever it lands, also on an empty list. A row whose text does not fit is
// drawn cut short with "…"; resting the mouse on it shows its whole text and its project folder.
class ProjectList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

    // The selected row, or -1 when none is selected.
    int SelectedRow() const;
    // Selects `row` alone; -1 (or a row that does not exist) clears the selection.
    void SelectRow(int row);

    // True when row `row` is drawn cut short.
    bool RowIsCut(int row) const;
    // The tooltip of row `row`: its text and its folder (the item's ProjectFolderRole) where the
    // row is cut short, else empty.
    QString RowToolTip(int row) const;
    // Where an item keeps the folder of its project.
    static constexpr int ProjectFolderRole = Qt::UserRole + 1;

signals:
    void MouseDown();
    void MouseMove();
    void DoubleClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // A double click waits for its button to come up before DoubleClick is emitted: a box that
    // the action opens must not come up while the list still holds the mouse (under Wine it
    // then kept the mouse, and the box answered neither clicks nor keys).
    bool doubleClickPending_ = false;
};

// The launcher window: "Edit <project>" rows on the left open a project in RPG Maker XP's
// editor, "Launch <project>" rows on the right start its game; either closes the window. The
// two lists act as one table: one selected row and one scroll position, whatever moves them.
// When nothing can open the project's Game.rxproj (RPG Maker XP is not installed where the
// launcher looks), "Edit" says so in a box and the window stays open.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Lists the projects of the folder that `location` names. When that is impossible it shows
    // the error box and returns false: the program must then end without showing the window.
    bool FormCreate(const BaseLocation& location);

    // Shows an error box (caption, text) and returns when the user has closed it. Tests replace
    // it to read the texts without a modal box.
    std::function<void(const QString&, const QString&)> ErrorBox;

    // Hands a file to the desktop, which opens it with the program associated with its type
    // (ShellExecuteEx on Windows, the desktop's opener elsewhere). Tests replace it.
    std::function<OpenResult(const QString& path)> OpenDocument;

    // The text of the box shown when nothing opens Game.rxproj; `winePrefix` is the prefix
    // that was looked in, empty where the system's own registry was.
    static QString NoEditorText(const QString& winePrefix);

    ProjectList* nomsProj;
    ProjectList* exeProj;
    QPushButton* LMDButton1;
    QLabel* Label1;

    // The projects folder on this machine, ending in '/'.
    QString BaseFolder;
    // The Wine prefix that RPG Maker XP's setting came from; empty on Windows.
    QString WinePrefix;
    // The project and the file of the last launch.
    QString ProjectName;
    QString TargetPath;

private slots:
    void LMDButton1Click();
    void nomsProjMouseDown();
    void nomsProjMouseMove();
    void exeProjMouseDown();
    void exeProjMouseMove();
    void nomsProjDblClick();
    void exeProjDblClick();

private:
    void OpenSelected(const ProjectList* list, qsizetype prefixLength, LaunchKind kind);
    // Keeps `to` on the row and at the scroll position of `from`.
    void FollowSelection(const ProjectList* from, ProjectList* to);
};
