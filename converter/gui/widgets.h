#pragma once
// The kinds of widget that the converter's windows are built from: labels and buttons with a
// sunken caption, folder fields with a browse button, progress meters that show their
// percentage, check groups laid out in columns, a radio group, and a two-panel status bar.
// Every widget is placed by its window at fixed pixel positions.

#include "converter/core/progress_meter.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLineEdit;
class QMimeData;
class QRadioButton;
class QToolButton;

namespace porteval {

// A label whose caption looks pressed into the face: a light copy one pixel lower and to the
// right, the text itself on top.
class TSunkenLabel : public QLabel {
    Q_OBJECT
public:
    explicit TSunkenLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A push button with the same sunken caption.
class TSunkenButton : public QPushButton {
    Q_OBJECT
public:
    explicit TSunkenButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A check box whose caption wraps at word boundaries inside the box's width, as the items of
// the old check groups did; text() keeps the caption exactly as given. A run of two or more
// blanks in the caption starts a new line: "Correct transparency problems                (May
// be very slow)" shows its remark whole on a line of its own.
class TWrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TWrapCheckBox(const QString& text, QWidget* parent = nullptr);

    // The caption as drawn, before word wrapping: runs of blanks turned into line breaks.
    QString DisplayText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// A group box of check items laid out column by column (items 0..rows-1 in the first column,
// and so on), the way the old check groups arranged them.
class TCheckGroup : public QGroupBox {
    Q_OBJECT
public:
    TCheckGroup(const QString& caption, const QStringList& items, int columns,
                QWidget* parent = nullptr);

    int Count() const { return static_cast<int>(items_.size()); }
    QCheckBox* Item(int index) const { return items_.at(static_cast<size_t>(index)); }
    bool Checked(int index) const { return Item(index)->isChecked(); }
    void SetChecked(int index, bool checked) { Item(index)->setChecked(checked); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();

    std::vector<QCheckBox*> items_;
    int columns_;
};

// A group box of exclusive choices stacked in one column; ItemIndex is the chosen item.
// Changed is raised whenever the choice changes, by the user or by SetItemIndex.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const { return items_.at(static_cast<size_t>(index)); }

signals:
    void Changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();

    QButtonGroup* buttons_;
    std::vector<QRadioButton*> items_;
};

// A folder field: a line with the full folder path and an 18-pixel browse button that opens
// the system's folder chooser at the folder chosen last. The path can also be typed or pasted,
// or a folder dropped on the field from a file manager. A choice, a drop, or a typed path once
// the typing ends (Enter, or the focus moves on) replaces the text and raises Changed, as
// SetPath does whenever the text really changes. Whether the folder exists is for the window
// to check.
class TFolderEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFolderEdit(QWidget* parent = nullptr);

    // The folder path in the field, cleaned up as FolderFromText does.
    QString Path() const;
    QString Text() const { return Path(); }
    void SetPath(const QString& path);

    // The folder that a typed or pasted text names: blanks around it, and quotes around the
    // whole (as file managers copy paths), are dropped; a file: URL becomes its local path; a
    // leading "~" stands for the home folder; "." and ".." and doubled or trailing separators
    // are resolved; separators are the platform's. An empty text stays empty.
    static QString FolderFromText(const QString& text);
    // The folder that dragged data names: the first local URL that is a folder, else a text
    // that names an existing folder; empty when there is none.
    static QString FolderFromDrop(const QMimeData* data);

    QLineEdit* Line() const { return line_; }
    QToolButton* BrowseButton() const { return browse_; }

    // Asks the user for a folder, starting at `start`; an empty result means no choice. The
    // default opens QFileDialog::getExistingDirectory; tests replace it.
    std::function<QString(QWidget* parent, const QString& start)> ChooseFolder;

    // Where the chooser opens: the folder chosen last, else the field's folder.
    QString StartFolder() const;

public slots:
    void Browse();

signals:
    void Changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void TypingFinished();

    QLineEdit* line_;
    QToolButton* browse_;
    QString lastChosen_;
    // The text last announced through Changed.
    QString announced_;
};

// A progress meter: a fill over a lowered frame with the percentage written over it. It mirrors
// a conversion::TProgressMeter, which owns the numbers and their rules.
class TProgressFill : public QFrame {
    Q_OBJECT
public:
    explicit TProgressFill(QWidget* parent = nullptr);

    void Show(const conversion::TProgressMeter& meter);
    const conversion::TProgressMeter& Meter() const { return meter_; }
    int Percent() const { return meter_.Percent(); }
    // "37%".
    QString Text() const;

    // The colour of the fill (blue by default, green for the whole-run meter); the track behind
    // it is a pale tint of the same colour, so that an empty meter never looks full.
    void SetFillColor(const QColor& color);
    QColor FillColor() const { return fill_; }
    QColor TrackColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    conversion::TProgressMeter meter_;
    QColor fill_;
};

// One panel of a status bar: sunken, one line of text centred vertically. A text too long for
// the panel is shortened in its middle with "…" and shown whole as the panel's tooltip.
class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);

    // True when the text does not fit and is drawn shortened.
    bool Shortened() const;
    void SetText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect TextRect() const;
    void UpdateToolTip();
};

// The status bar `SB`: a row of sunken panels of fixed widths along the window's bottom edge,
// on an opaque face, so that nothing of the window behind it shows through.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    TStatusBar(const std::vector<int>& panelWidths, int height, QWidget* parent = nullptr);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);
    TStatusPanel* Panel(int panel) const { return panels_.at(static_cast<size_t>(panel)); }

private:
    std::vector<TStatusPanel*> panels_;
};

// Moves a top-level window, frame included, into the free area of its screen where it sticks
// out (at a large scale factor the windows' design places can lie partly off the screen). A
// window larger than that area keeps its top-left corner, and so its title bar, on it.
void KeepOnScreen(QWidget* window);

} // namespace porteval
