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
class QLineEdit;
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
// the old check groups did; text() keeps the caption exactly as given.
class TWrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TWrapCheckBox(const QString& text, QWidget* parent = nullptr);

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

// A folder field: a read-only line with the full folder path and an 18-pixel browse button
// that opens the system's folder chooser at the folder chosen last. A choice replaces the text
// and raises Changed, as SetPath does whenever the text really changes.
class TFolderEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFolderEdit(QWidget* parent = nullptr);

    QString Path() const;
    QString Text() const { return Path(); }
    void SetPath(const QString& path);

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

private:
    QLineEdit* line_;
    QToolButton* browse_;
    QString lastChosen_;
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

    // The colour behind the fill (green for the whole-run meter).
    void SetTrackColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    conversion::TProgressMeter meter_;
    QColor track_;
};

// The status bar `SB`: a row of sunken panels of fixed widths along the window's bottom edge.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    TStatusBar(const std::vector<int>& panelWidths, int height, QWidget* parent = nullptr);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);
    QLabel* Panel(int panel) const { return panels_.at(static_cast<size_t>(panel)); }

private:
    std::vector<QLabel*> panels_;
};

// The face font of both windows: "MS Sans Serif" at 11 pixels (8 points), or the nearest
// sans-serif font where it is missing.
QFont FaceFont();

// The little picture in the options area, drawn here, with a key colour made transparent.
QPixmap OrnamentPicture();

} // namespace porteval
