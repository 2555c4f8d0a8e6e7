/*
 * Builds the fixed-size instructions dialog and the clickable label it uses for its link. The
 * constructor places every child at fixed coordinates. Each text label's font is shrunk by
 * FittingFont until its text fits that label's fixed box. The link label's Clicked signal reaches
 * LMDSimpleLabel7Click, which opens DownloadPageUrl. It uses the OpenUrl hook when one is set,
 * otherwise QDesktopServices. The OK button, the default, accepts the dialog.
 */
#include "converter/gui/instructions_window.h"

#include "converter/gui/widgets.h"
#include "converter/gui/window_assets.h"

// InstructionFileText: the contents of instructions.txt, which is installed with the
// documentation too.
#include "instructions_text.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPushButton>

namespace porteval {

namespace {

constexpr int ClientWidth = 466;
constexpr int ClientHeight = 473;

// Largest font of at most `font`'s size with which `text`, wrapped to `box`'s width, fits the
// box's height: the face font differs from one system to another, the label's size does not.
QFont FittingFont(QFont font, const QString& text, const QSize& box) {
    // The fit is tried from the starting pixel size down to 8. If nothing fits, the font stays at
    // size 8. A font sized in points has pixelSize -1, so the loop is skipped and the font returns
    // unchanged. The 100000 height leaves wrapping unbounded, so only the needed height is
    // measured. The width is checked too, because a word too long to break can exceed the box.
    for (int size = font.pixelSize(); size > 7; --size) {
        font.setPixelSize(size);
        const QRect needed = QFontMetrics(font).boundingRect(
            QRect(0, 0, box.width(), 100000), Qt::AlignLeft | Qt::TextWordWrap, text);
        if (needed.height() <= box.height() && needed.width() <= box.width()) break;
    }
    return font;
}

} // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    setPalette(blue);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first, so QLabel's own release handling is kept.
    QLabel::mouseReleaseEvent(event);
    // A click counts only for a left-button release inside the label, so pressing and dragging off
    // cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
}

QString InstructionText() {
    // The text's own line breaks are kept; a line longer than the label wraps at a blank.
    return QString::fromUtf8(InstructionFileText);
}

QUrl DownloadPageUrl() {
    return QUrl(QStringLiteral("https://www.rpgmakerweb.com/products/rpg-maker-xp"));
}

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Instructions"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(FaceFont());
    setFixedSize(ClientWidth, ClientHeight);
    // This is a fixed start position; showEvent then moves the dialog back onto the screen if
    // needed.
    move(266, 141);

    LMDSimpleLabel2 = new QLabel(QStringLiteral("Porteval"), this);
    LMDSimpleLabel2->setObjectName(QStringLiteral("LMDSimpleLabel2"));
    QFont titleFont = FaceFont();
    titleFont.setPixelSize(19);
    LMDSimpleLabel2->setFont(titleFont);
    LMDSimpleLabel2->setGeometry(128, 8, 229, 26);

    LMDSimpleLabel1 = new QLabel(this);
    LMDSimpleLabel1->setObjectName(QStringLiteral("LMDSimpleLabel1"));
    LMDSimpleLabel1->setTextFormat(Qt::PlainText);
    LMDSimpleLabel1->setWordWrap(true);
    LMDSimpleLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LMDSimpleLabel1->setGeometry(16, 40, 438, 366);
    LMDSimpleLabel1->setText(InstructionText());
    // The font is fitted only after setText and setGeometry, because FittingFont reads both the
    // text and the label's size.
    LMDSimpleLabel1->setFont(
        FittingFont(FaceFont(), LMDSimpleLabel1->text(), LMDSimpleLabel1->size()));

    LMDSimpleLabel6 = new QLabel(QStringLiteral("Download RPG Maker XP in good french "), this);
    LMDSimpleLabel6->setObjectName(QStringLiteral("LMDSimpleLabel6"));
    QPalette black = LMDSimpleLabel6->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    LMDSimpleLabel6->setPalette(black);
    LMDSimpleLabel6->setGeometry(16, 420, 200, 15);
    LMDSimpleLabel6->setFont(
        FittingFont(FaceFont(), LMDSimpleLabel6->text(), LMDSimpleLabel6->size()));

    LMDSimpleLabel7 = new TLinkLabel(QStringLiteral("HERE"), this);
    LMDSimpleLabel7->setObjectName(QStringLiteral("LMDSimpleLabel7"));
    LMDSimpleLabel7->setGeometry(215, 420, 32, 15);
    connect(LMDSimpleLabel7, &TLinkLabel::Clicked, this, &TForm2::LMDSimpleLabel7Click);

    LMDButton1 = new TSunkenButton(QStringLiteral("OK"), this);
    LMDButton1->setObjectName(QStringLiteral("LMDButton1"));
    LMDButton1->setGeometry(362, 440, 91, 25);
    // As the default button, OK answers Enter.
    LMDButton1->setDefault(true);
    connect(LMDButton1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // KeepOnScreen runs after the base showEvent, once the dialog is being shown.
    KeepOnScreen(this);
}

void TForm2::LMDSimpleLabel7Click() {
    const QUrl url = DownloadPageUrl();
    // The bool returned by either opener is ignored; a page that fails to open gives no message.
    if (OpenUrl) {
        OpenUrl(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

} // namespace porteval
