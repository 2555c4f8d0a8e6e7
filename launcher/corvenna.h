#pragma once

#include "base_location.h"
#include "launch_command.h"

#include <QListWidget>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The application title and the window's caption.
inline const QString kApplicationTitle = QStringLiteral("Corvenna");

// One of the two project lists. It reports mouse presses, moves and double clicks after the
// list itself has handled them, so that the row under the mouse is already selected; a double
// click is reported wherever it lands, also on an empty list.
class ProjectList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

    // The selected row, or -1 when none is selected.
    int SelectedRow() const;
    // Selects `row` alone; -1 (or a row that does not exist) clears the selection.
    void SelectRow(int row);

signals:
    void MouseDown();
    void MouseMove();
    void DoubleClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The launcher window: "Edit <project>" rows on the left open a project in RPG Maker XP's
// editor, "Launch <project>" rows on the right start its game; either closes the window.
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

    ProjectList* nomsProj;
    ProjectList* exeProj;
    QPushButton* LMDButton1;
    QLabel* Label1;

    // The projects folder on this machine, ending in '/'.
    QString BaseFolder;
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
};
