#pragma once
// TForm2, the instructions window: how to use the converter, two credit lines, and a link to a
// web page about RPG Maker XP. It is created hidden at start-up and only shown and hidden.

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QUrl>

#include <functional>

class QPushButton;

namespace porteval {

// A text that reads as a link (blue, underlined, a pointing hand) and raises Clicked.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The instruction text, line by line, ending with the two credit lines.
QString InstructionText();

// The web page that "HERE" opens.
QUrl DownloadPageUrl();

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* LMDSimpleLabel2;
    QLabel* LMDSimpleLabel1;
    QLabel* LMDSimpleLabel6;
    TLinkLabel* LMDSimpleLabel7;
    QPushButton* LMDButton1;

    // Opens a web page in the user's browser; QDesktopServices::openUrl unless replaced (tests).
    std::function<bool(const QUrl&)> OpenUrl;

public slots:
    void LMDSimpleLabel7Click();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace porteval
