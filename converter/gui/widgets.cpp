#include "converter/gui/widgets.h"

#include <QBitmap>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace porteval {

namespace {

// Height of a group box's caption strip, where the items must not go.
constexpr int GroupCaptionHeight = 16;
constexpr int GroupSideMargin = 8;
constexpr int GroupBottomMargin = 4;
constexpr int BrowseButtonWidth = 18;

QColor TextColour(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(widget->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   role);
}

// Draws `text` twice: a light copy one pixel down and right, then the text itself, which
// gives the engraved look of the old captions.
void DrawSunkenText(QPainter& painter, const QWidget* widget, const QRect& rect, int flags,
                    const QString& text, QPalette::ColorRole role) {
    if (widget->isEnabled()) {
        painter.setPen(widget->palette().color(QPalette::Light));
        painter.drawText(rect.translated(1, 1), flags, text);
    }
    painter.setPen(TextColour(widget, role));
    painter.drawText(rect, flags, text);
}

} // namespace

// --- TSunkenLabel ------------------------------------------------------------------------------

TSunkenLabel::TSunkenLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TSunkenLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    int flags = static_cast<int>(alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    DrawSunkenText(painter, this, contentsRect(), flags, text(), QPalette::WindowText);
}

// --- TSunkenButton -----------------------------------------------------------------------------

TSunkenButton::TSunkenButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void TSunkenButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (isDown()) {
        rect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    DrawSunkenText(painter, this, rect, Qt::AlignCenter | Qt::TextShowMnemonic, caption,
                   QPalette::ButtonText);
}

// --- TWrapCheckBox -----------------------------------------------------------------------------

TWrapCheckBox::TWrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void TWrapCheckBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QStyleOptionButton indicatorOption = option;
    indicatorOption.rect = indicator;
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicatorOption);

    QRect textRect = rect();
    textRect.setLeft(indicator.right() + 5);
    painter.setPen(TextColour(this, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect =
            painter
                .boundingRect(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text())
                .adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool TWrapCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

// --- TCheckGroup -------------------------------------------------------------------------------

TCheckGroup::TCheckGroup(const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), columns_(std::max(1, columns)) {
    for (const QString& text : items)
        items_.push_back(new TWrapCheckBox(text, this));
    LayOut();
}

void TCheckGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    LayOut();
}

void TCheckGroup::LayOut() {
    if (items_.empty()) return;
    const int count = Count();
    const int rows = (count + columns_ - 1) / columns_;
    const int left = GroupSideMargin;
    const int top = GroupCaptionHeight;
    const int cellWidth = std::max(1, (width() - 2 * GroupSideMargin) / columns_);
    const int cellHeight = std::max(1, (height() - GroupCaptionHeight - GroupBottomMargin) / rows);
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        Item(i)->setGeometry(left + column * cellWidth, top + row * cellHeight, cellWidth,
                             cellHeight);
    }
}

// --- TRadioGroup -------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    buttons_->setExclusive(true);
    int id = 0;
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        buttons_->addButton(button, id++);
        items_.push_back(button);
    }
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit Changed();
    });
    LayOut();
}

int TRadioGroup::ItemIndex() const {
    return buttons_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    Item(index)->setChecked(true);
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    LayOut();
}

void TRadioGroup::LayOut() {
    if (items_.empty()) return;
    const int count = static_cast<int>(items_.size());
    const int cellHeight = std::max(1, (height() - GroupCaptionHeight - GroupBottomMargin) / count);
    for (int i = 0; i < count; ++i) {
        Item(i)->setGeometry(GroupSideMargin, GroupCaptionHeight + i * cellHeight,
                             std::max(1, width() - 2 * GroupSideMargin), cellHeight);
    }
}

// --- TFolderEdit -------------------------------------------------------------------------------

TFolderEdit::TFolderEdit(QWidget* parent)
    : QWidget(parent), line_(new QLineEdit(this)), browse_(new QToolButton(this)) {
    line_->setReadOnly(true);
    browse_->setText(QStringLiteral("..."));
    browse_->setFocusPolicy(Qt::TabFocus);
    connect(browse_, &QToolButton::clicked, this, &TFolderEdit::Browse);
}

QString TFolderEdit::Path() const {
    return line_->text();
}

void TFolderEdit::SetPath(const QString& path) {
    if (path == line_->text()) return;
    line_->setText(path);
    line_->setCursorPosition(0);
    emit Changed();
}

QString TFolderEdit::StartFolder() const {
    return lastChosen_.isEmpty() ? Path() : lastChosen_;
}

void TFolderEdit::Browse() {
    const QString start = StartFolder();
    const QString chosen = ChooseFolder ? ChooseFolder(this, start)
                                        : QFileDialog::getExistingDirectory(this, QString(), start);
    if (chosen.isEmpty()) return;
    lastChosen_ = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    SetPath(lastChosen_);
}

void TFolderEdit::resizeEvent(QResizeEvent* /*event*/) {
    const int buttonWidth = std::min(BrowseButtonWidth, width());
    line_->setGeometry(0, 0, width() - buttonWidth, height());
    browse_->setGeometry(width() - buttonWidth, 0, buttonWidth, height());
}

// --- TProgressFill -----------------------------------------------------------------------------

TProgressFill::TProgressFill(QWidget* parent)
    : QFrame(parent), track_(palette().color(QPalette::Base)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void TProgressFill::Show(const conversion::TProgressMeter& meter) {
    meter_ = meter;
    update();
}

QString TProgressFill::Text() const {
    return QString::number(Percent()) + QLatin1Char('%');
}

void TProgressFill::SetTrackColor(const QColor& color) {
    track_ = color;
    update();
}

void TProgressFill::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.fillRect(inside, track_);

    const int span = meter_.Maximum() - meter_.Minimum();
    const int done = span > 0 ? meter_.Value() - meter_.Minimum() : 0;
    const int fillWidth =
        span > 0 ? static_cast<int>(static_cast<long long>(inside.width()) * done / span) : 0;
    const QRect fill(inside.left(), inside.top(), fillWidth, inside.height());

    // The fill: a blue bar, light along its top edge and darker below, in vertical stripes.
    QLinearGradient gradient(inside.topLeft(), inside.bottomLeft());
    gradient.setColorAt(0.0, QColor(0x9c, 0xc4, 0xf4));
    gradient.setColorAt(0.45, QColor(0x2e, 0x6f, 0xd0));
    gradient.setColorAt(1.0, QColor(0x16, 0x3e, 0x8a));
    painter.fillRect(fill, gradient);
    painter.setPen(QColor(0x16, 0x3e, 0x8a, 90));
    for (int x = fill.left() + 7; x < fill.right(); x += 8) {
        painter.drawLine(x, fill.top(), x, fill.bottom());
    }

    // The percentage: dark over the track, white over the fill.
    const QString text = Text();
    painter.setPen(Qt::black);
    painter.setClipRect(inside.adjusted(fillWidth, 0, 0, 0));
    painter.drawText(inside, Qt::AlignCenter, text);
    painter.setPen(Qt::white);
    painter.setClipRect(fill);
    painter.drawText(inside, Qt::AlignCenter, text);
}

// --- TStatusBar --------------------------------------------------------------------------------

TStatusBar::TStatusBar(const std::vector<int>& panelWidths, int height, QWidget* parent)
    : QWidget(parent) {
    int left = 0;
    for (const int width : panelWidths) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        panel->setTextFormat(Qt::PlainText);
        panel->setGeometry(left, 0, width, height);
        panels_.push_back(panel);
        left += width;
    }
}

QString TStatusBar::PanelText(int panel) const {
    return Panel(panel)->text();
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
    Panel(panel)->setText(text);
}

// --- fonts and pictures ------------------------------------------------------------------------

QFont FaceFont() {
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"),
                                    QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    // The usual stand-ins are wider than this narrow face: narrowed, their captions keep
    // within the widgets' fixed sizes.
    const QString family = QFontInfo(font).family();
    if (family != QLatin1String("MS Sans Serif") &&
        family != QLatin1String("Microsoft Sans Serif") && family != QLatin1String("Tahoma")) {
        font.setStretch(QFont::Condensed);
    }
    return font;
}

QPixmap OrnamentPicture() {
    // A little hero in a red cap, one character per 3 x 3 pixel cell; '.' is the key colour,
    // which becomes transparent.
    static constexpr std::array<const char*, 13> Cells{
        "....RRR....", //
        "...RRRRR...", //
        "..RRRRRRRr.", //
        "..HSSSSSH..", //
        "..SKSSSKS..", //
        "..SSSSSSS..", //
        "...SSMSS...", //
        "..BBBBBBB..", //
        ".SBBBYBBBS.", //
        ".SBBBBBBBS.", //
        "..BBBBBBB..", //
        "..NN...NN..", //
        ".NNN...NNN.", //
    };
    const QRgb key = qRgb(255, 0, 255);
    const auto colour = [key](char cell) -> QRgb {
        switch (cell) {
        case 'R':
            return qRgb(0xc8, 0x20, 0x28);
        case 'r':
            return qRgb(0x80, 0x10, 0x18);
        case 'H':
            return qRgb(0x5a, 0x34, 0x18);
        case 'S':
            return qRgb(0xf6, 0xc8, 0x9a);
        case 'K':
            return qRgb(0x20, 0x20, 0x30);
        case 'M':
            return qRgb(0xb0, 0x50, 0x40);
        case 'B':
            return qRgb(0x28, 0x58, 0xb8);
        case 'Y':
            return qRgb(0xf0, 0xd0, 0x30);
        case 'N':
            return qRgb(0x40, 0x28, 0x18);
        default:
            return key;
        }
    };
    constexpr int Cell = 3;
    QImage image(33, 41, QImage::Format_RGB32);
    image.fill(key);
    for (int row = 0; row < static_cast<int>(Cells.size()); ++row) {
        for (int column = 0; Cells[static_cast<size_t>(row)][column] != '\0'; ++column) {
            const QRgb value = colour(Cells[static_cast<size_t>(row)][column]);
            for (int dy = 0; dy < Cell; ++dy) {
                for (int dx = 0; dx < Cell; ++dx) {
                    image.setPixel(column * Cell + dx, 1 + row * Cell + dy, value);
                }
            }
        }
    }
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
    return picture;
}

} // namespace porteval
