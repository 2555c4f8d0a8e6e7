/*
 * Gives the converter's windows their hand-drawn widgets. Each paint override draws its own
 * caption, so that DrawSunkenText's light copy and the disabled colours behave the same
 * everywhere. The group boxes place their children by hand in LayOut, once on construction and
 * again on every resize. TFolderEdit routes each way of entering a folder (typing, browsing,
 * dropping) through FolderFromText and SetPath, which raises Changed only when the path differs
 * from the one last announced. The progress fill, the status panels and KeepOnScreen do their own
 * geometry from the sizes they are given.
 */
#include "converter/gui/widgets.h"

#include <QButtonGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace porteval {

namespace {

// Height of a group box's caption strip, where the items must not go.
constexpr int GroupCaptionHeight = 16;
// Insets of the items from the group box's sides and bottom edge; the items fill the space left
// inside these margins and below the caption strip.
constexpr int GroupSideMargin = 8;
constexpr int GroupBottomMargin = 4;
// Fixed width of TFolderEdit's browse button, taken from the right end of the field.
constexpr int BrowseButtonWidth = 18;

// A disabled widget takes its colours from the Disabled palette group, so its captions grey out
// like the standard controls do.
QColor TextColour(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(widget->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   role);
}

// Draws `text` twice: a light copy one pixel down and right, then the text itself, which
// gives the engraved look of the old captions.
void DrawSunkenText(QPainter& painter, const QWidget* widget, const QRect& rect, int flags,
                    const QString& text, QPalette::ColorRole role) {
    // The light copy is drawn only when enabled; a disabled caption is a single flat line of text
    // in the disabled colour.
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

// The whole contents rectangle is repainted whatever the event's region; QLabel's own painting is
// bypassed, so alignment and word wrap are passed on by hand.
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
    // The caption is removed from the style option so the style draws only the bevel; otherwise
    // the plain caption would appear under the sunken one.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // While pressed, the caption moves by the style's own shift, so it sinks with the face as a
    // standard button's text does.
    if (isDown()) {
        rect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    DrawSunkenText(painter, this, rect, Qt::AlignCenter | Qt::TextShowMnemonic, caption,
                   QPalette::ButtonText);
}

// --- TWrapCheckBox -----------------------------------------------------------------------------

TWrapCheckBox::TWrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

// Trimming first keeps blanks at either end from making empty lines. Only spaces count toward a
// run, e.g. "Fix  (slow)" becomes "Fix\n(slow)", while a single space stays a word gap.
QString TWrapCheckBox::DisplayText() const {
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    return text().trimmed().replace(blanks, QStringLiteral("\n"));
}

void TWrapCheckBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    // The indicator is drawn alone, from a copy of the option with an empty text, and the caption
    // is drawn by this method to the right of it.
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QStyleOptionButton indicatorOption = option;
    indicatorOption.rect = indicator;
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicatorOption);

    QRect textRect = rect();
    // The caption starts 5 pixels past the indicator and may wrap over the full height of the
    // widget, not the style's one-line label area.
    textRect.setLeft(indicator.right() + 5);
    const QString caption = DisplayText();
    painter.setPen(TextColour(this, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, caption);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame hugs the wrapped caption as drawn, widened by one pixel on each side.
        focus.rect = painter
                         .boundingRect(textRect,
                                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, caption)
                         .adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// Any point inside the widget counts as a hit, so clicks on wrapped caption lines, which the
// style's own hit area would not cover, still toggle the box.
bool TWrapCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

// --- TCheckGroup -------------------------------------------------------------------------------

TCheckGroup::TCheckGroup(const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), columns_(std::max(1, columns)) {
    // The boxes are children of the group, so the group owns and deletes them; columns_ is at
    // least 1, which keeps LayOut's divisions defined.
    for (const QString& text : items)
        items_.push_back(new TWrapCheckBox(text, this));
    LayOut();
}

void TCheckGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    LayOut();
}

void TCheckGroup::LayOut() {
    // With no items, rows would be 0 and the division below would fail.
    if (items_.empty()) return;
    const int count = Count();
    // Items fill column by column: 5 items in 2 columns give 3 rows, so item 3 goes to column 1,
    // row 0, and the second column holds two items.
    const int rows = (count + columns_ - 1) / columns_;
    const int left = GroupSideMargin;
    const int top = GroupCaptionHeight;
    // Cell sizes are floored at 1 so that a group too small for its items still gives its children
    // a valid, non-empty geometry.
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
    // Ids are the item indexes, so checkedId is the index of the chosen item.
    buttons_->setExclusive(true);
    int id = 0;
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        buttons_->addButton(button, id++);
        items_.push_back(button);
    }
    // idToggled fires for the button that loses the check as well as for the one that gains it;
    // reacting only to the gain raises Changed once per choice.
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit Changed();
    });
    LayOut();
}

int TRadioGroup::ItemIndex() const {
    // -1 while no item has been chosen yet.
    return buttons_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    // An index out of range leaves the choice as it is, so -1 cannot clear a choice.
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
    // A single column of equal rows, each as wide as the group minus its side margins.
    const int cellHeight = std::max(1, (height() - GroupCaptionHeight - GroupBottomMargin) / count);
    for (int i = 0; i < count; ++i) {
        Item(i)->setGeometry(GroupSideMargin, GroupCaptionHeight + i * cellHeight,
                             std::max(1, width() - 2 * GroupSideMargin), cellHeight);
    }
}

// --- TFolderEdit -------------------------------------------------------------------------------

TFolderEdit::TFolderEdit(QWidget* parent)
    : QWidget(parent), line_(new QLineEdit(this)), browse_(new QToolButton(this)) {
    browse_->setText(QStringLiteral("..."));
    browse_->setFocusPolicy(Qt::TabFocus);
    // Drops go to the field as a whole, which takes folders rather than text.
    line_->setAcceptDrops(false);
    setAcceptDrops(true);
    // Browse and TypingFinished both end in SetPath, the one place that raises Changed.
    connect(browse_, &QToolButton::clicked, this, &TFolderEdit::Browse);
    connect(line_, &QLineEdit::editingFinished, this, &TFolderEdit::TypingFinished);
}

QString TFolderEdit::Path() const {
    return FolderFromText(line_->text());
}

void TFolderEdit::SetPath(const QString& path) {
    // The text is replaced only when it differs, so repeated calls with the same path leave the
    // cursor alone; putting the cursor at 0 shows the start of a long path.
    if (path != line_->text()) {
        line_->setText(path);
        line_->setCursorPosition(0);
    }
    // Comparing with the last announced path rather than the field's text lets a typed path,
    // already in the field, still be announced once when the typing ends, and keeps repeated calls
    // silent.
    if (path == announced_) return;
    announced_ = path;
    emit Changed();
}

QString TFolderEdit::FolderFromText(const QString& text) {
    QString path = text.trimmed();
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        if (path.size() >= 2 && path.startsWith(quote) && path.endsWith(quote)) {
            path = path.mid(1, path.size() - 2).trimmed();
        }
    }
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(path);
        if (url.isLocalFile()) path = url.toLocalFile();
    }
    // Only a lone "~" or "~/..." is expanded; "~name" is kept as written.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        path = QDir::homePath() + path.mid(1);
    }
    // An empty text is returned before cleanPath, so it is never turned into a real path.
    if (path.isEmpty()) return path;
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString TFolderEdit::FolderFromDrop(const QMimeData* data) {
    if (!data) return QString();
    // When the data carries URLs, only they are considered: if none is a local folder, any text in
    // the data is ignored.
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile()) continue;
            const QString path = FolderFromText(url.toLocalFile());
            if (QFileInfo(path).isDir()) return path;
        }
        return QString();
    }
    if (data->hasText()) {
        // Only the first line of a dropped text is read, and it must name an existing folder.
        const QString path = FolderFromText(data->text().section(QLatin1Char('\n'), 0, 0));
        if (!path.isEmpty() && QFileInfo(path).isDir()) return path;
    }
    return QString();
}

QString TFolderEdit::StartFolder() const {
    return lastChosen_.isEmpty() ? Path() : lastChosen_;
}

void TFolderEdit::Browse() {
    const QString start = StartFolder();
    // The ChooseFolder hook, when set, replaces the system dialog.
    const QString chosen = ChooseFolder ? ChooseFolder(this, start)
                                        : QFileDialog::getExistingDirectory(this, QString(), start);
    // An empty result is a cancelled choice: the field and the remembered folder stay as they
    // were.
    if (chosen.isEmpty()) return;
    // The remembered folder is kept apart from the field, so the chooser reopens there even after
    // the user types another path.
    lastChosen_ = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    SetPath(lastChosen_);
}

void TFolderEdit::TypingFinished() {
    // The field shows the path as it will be used.
    SetPath(Path());
}

void TFolderEdit::resizeEvent(QResizeEvent* /*event*/) {
    // The button is never wider than the widget, so the line's width cannot go negative.
    const int buttonWidth = std::min(BrowseButtonWidth, width());
    line_->setGeometry(0, 0, width() - buttonWidth, height());
    browse_->setGeometry(width() - buttonWidth, 0, buttonWidth, height());
}

void TFolderEdit::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted only when it would yield a folder; checking again on each move keeps
    // the cursor consistent as the drag passes over.
    if (!FolderFromDrop(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFolderEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!FolderFromDrop(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFolderEdit::dropEvent(QDropEvent* event) {
    const QString folder = FolderFromDrop(event->mimeData());
    if (folder.isEmpty()) return;
    event->acceptProposedAction();
    SetPath(folder);
}

// --- TProgressFill -----------------------------------------------------------------------------

TProgressFill::TProgressFill(QWidget* parent) : QFrame(parent), fill_(0x2e, 0x6f, 0xd0) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void TProgressFill::Show(const conversion::TProgressMeter& meter) {
    // The meter is kept as a copy and only drawn from; update schedules a repaint rather than
    // painting now.
    meter_ = meter;
    update();
}

QString TProgressFill::Text() const {
    return QString::number(Percent()) + QLatin1Char('%');
}

void TProgressFill::SetFillColor(const QColor& color) {
    fill_ = color;
    update();
}

QColor TProgressFill::TrackColor() const {
    // One part of the fill's colour in eight over the field colour.
    const QColor base = palette().color(QPalette::Base);
    // Each channel is 7/8 field colour and 1/8 fill colour: a field channel of 255 with a fill
    // channel of 0 gives (7*255+0)/8 = 223.
    return QColor((7 * base.red() + fill_.red()) / 8, (7 * base.green() + fill_.green()) / 8,
                  (7 * base.blue() + fill_.blue()) / 8);
}

void TProgressFill::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.fillRect(inside, TrackColor());

    const int span = meter_.Maximum() - meter_.Minimum();
    // An empty or inverted range draws no fill at all.
    const int done = span > 0 ? meter_.Value() - meter_.Minimum() : 0;
    const int fillWidth =
        span > 0 ? static_cast<int>(static_cast<long long>(inside.width()) * done / span) : 0;
    const QRect fill(inside.left(), inside.top(), fillWidth, inside.height());

    // The fill: a bar of the fill colour, light along its top edge and darker below, in
    // vertical stripes.
    const QColor dark = fill_.darker(180);
    QLinearGradient gradient(inside.topLeft(), inside.bottomLeft());
    gradient.setColorAt(0.0, fill_.lighter(170));
    gradient.setColorAt(0.45, fill_);
    gradient.setColorAt(1.0, dark);
    painter.fillRect(fill, gradient);
    painter.setPen(QColor(dark.red(), dark.green(), dark.blue(), 90));
    // A faint line every 8 pixels, starting 7 pixels in, drawn only within the filled part.
    for (int x = fill.left() + 7; x < fill.right(); x += 8) {
        painter.drawLine(x, fill.top(), x, fill.bottom());
    }

    // The percentage: dark over the track, white over the fill.
    const QString text = Text();
    // The text is drawn twice, each pass clipped to one side of the fill's edge, so a percentage
    // that straddles the edge changes colour exactly there.
    painter.setPen(Qt::black);
    painter.setClipRect(inside.adjusted(fillWidth, 0, 0, 0));
    painter.drawText(inside, Qt::AlignCenter, text);
    painter.setPen(Qt::white);
    painter.setClipRect(fill);
    painter.drawText(inside, Qt::AlignCenter, text);
}

// --- TStatusPanel ------------------------------------------------------------------------------

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setIndent(2);
    setTextFormat(Qt::PlainText);
}

QRect TStatusPanel::TextRect() const {
    // The indent applies on both sides, and the same rectangle serves painting and the fit test.
    return contentsRect().adjusted(indent(), 0, -indent(), 0);
}

bool TStatusPanel::Shortened() const {
    // Fit is judged on the text's width alone, as one line.
    return fontMetrics().horizontalAdvance(text()) > TextRect().width();
}

void TStatusPanel::SetText(const QString& text) {
    setText(text);
    UpdateToolTip();
}

void TStatusPanel::UpdateToolTip() {
    // The tooltip is cleared whenever the text fits again, so only shortened texts get one.
    setToolTip(Shortened() ? text() : QString());
}

void TStatusPanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The frame is drawn first and the text inside it, shortened in its middle to the width of the
    // text area.
    drawFrame(&painter);
    const QRect rect = TextRect();
    painter.setPen(TextColour(this, QPalette::WindowText));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, rect.width()));
}

void TStatusPanel::resizeEvent(QResizeEvent* event) {
    // A new width can make the text fit or stop fitting, so the tooltip is re-evaluated on every
    // resize.
    QLabel::resizeEvent(event);
    UpdateToolTip();
}

// --- TStatusBar --------------------------------------------------------------------------------

TStatusBar::TStatusBar(const std::vector<int>& panelWidths, int height, QWidget* parent)
    : QWidget(parent) {
    // Opaque: in the folded window the bar lies over the options area, whose separator line
    // would otherwise cross the panels.
    setAutoFillBackground(true);
    // Panels are placed left to right, each at the given width and full bar height, in the order
    // the widths are given.
    int left = 0;
    for (const int width : panelWidths) {
        auto* panel = new TStatusPanel(this);
        panel->setGeometry(left, 0, width, height);
        panels_.push_back(panel);
        left += width;
    }
}

QString TStatusBar::PanelText(int panel) const {
    // Panel uses at(), so an index outside the panels throws rather than reading past the vector.
    return Panel(panel)->text();
}

void TStatusBar::SetPanelText(int panel, const QString& text) {
    Panel(panel)->SetText(text);
}

// --- windows on the screen ---------------------------------------------------------------------

void KeepOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    // A window not yet on a screen is left where it is.
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The window's position is its frame's top-left corner. Until the window manager has framed
    // the window the frame's size is unknown: room is left for a title bar and thin borders.
    QRect outer = window->frameGeometry();
    // A frame the same size as the window means no frame yet; 8 by 34 pixels are added as a guess
    // for borders and a title bar.
    if (outer.size() == window->size()) outer.setSize(window->size() + QSize(8, 34));
    // The upper bound never goes below the area's left edge, so a window wider than the area keeps
    // its left edge on it. E.g. an area of 0..1919 and a 600-wide frame at 1500 give a left of
    // 1320.
    const int left = std::clamp(outer.left(), area.left(),
                                std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(outer.top(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (left != outer.left() || top != outer.top()) {
        // The window moves by the offset that its frame needs, so the title bar and borders are
        // counted as well.
        window->move(window->pos() + QPoint(left - outer.left(), top - outer.top()));
    }
}

} // namespace porteval
