/*
 * Turns clicks over the picture into title edits in the store and keeps one text field in step
 * with the title being edited. A click ends the current typing, opens the title it hits, or
 * inserts a title and opens it once the insert succeeds. Signals for the edited title and for the
 * project both lead to refreshField, which fills the field once per title and afterwards only
 * repositions it. Typed text travels the other way, from textChanged to the store, and each way of
 * ending goes through commitTyping.
 */
#include "TitleTypeOverlay.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TitleClips.hpp"

namespace kavri {

namespace {

constexpr double kSideMargin = 4;
constexpr double kEdgeMargin = 18;
constexpr double kBelowText = 24;

// Null when no title is being edited, its clip is gone or the clip has no caption. The result
// points into the store's project, so look it up again after a change instead of keeping it.
const CaptionStyle* editedCaption(const StudioStore& store) {
    const std::optional<Uuid>& id = *store.editingTitleID;
    if (!id) return nullptr;
    for (const TimelineClip& clip : store.project->clips)
        if (clip.id == *id) return clip.caption ? &*clip.caption : nullptr;
    return nullptr;
}

}  // namespace

TitleTypeOverlay::TitleTypeOverlay(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::IBeamCursor);
    setAccessibleName(QStringLiteral("문자 넣기"));

    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("titleText"));
    field_->setAccessibleName(QStringLiteral("문자 내용"));
    field_->setPlaceholderText(QString::fromUtf8(kTitlePlaceholderText));
    field_->setFont(studioFont(15.5, QFont::Medium));
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field_->setCursor(Qt::IBeamCursor);
    field_->document()->setDocumentMargin(0);
    const QColor accent = StudioPalette::accent();
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,0.72); color: white;"
                                         " border: 1px solid rgb(%1,%2,%3); border-radius: 5px; padding: 5px 8px; }")
                              .arg(accent.red())
                              .arg(accent.green())
                              .arg(accent.blue()));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
    field_->setPalette(palette);
    field_->installEventFilter(this);
    field_->hide();
    // Placement comes with each change because the number of lines sets the field's height.
    // settingDraft_ keeps text set by the code from being written back as if it had been typed.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        placeField();
        if (!settingDraft_) store_->updateEditingTitleText(draft().toStdString());
    });

    connections_.push_back(store_->editingTitleID.subscribe([this](const std::optional<Uuid>&) { refreshField(); }));
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { refreshField(); }));
}

TitleTypeOverlay::~TitleTypeOverlay() {
    // Dropping the subscriptions first keeps the store changes made by commitTyping from calling
    // refreshField during destruction.
    connections_.clear();
    commitTyping();
}

QString TitleTypeOverlay::draft() const { return field_->toPlainText(); }

// Sixty percent of the overlay within limits: 400 gives 240, 200 gives 160 and 800 gives 320.
double TitleTypeOverlay::fieldWidth(double overlayWidth) { return std::clamp(overlayWidth * 0.6, 160.0, 320.0); }

QRectF TitleTypeOverlay::fieldFrame(QSizeF size, double positionX, double bottom, double fieldHeight) {
    const double w = size.width(), h = size.height();
    const double f = fieldWidth(w);
    // The right-hand limit is applied last, so it wins when both cannot hold: an overlay 100 wide
    // with a 160 field gets centre 16, and the field's left part is cut off at -64.
    const double cx = std::min(w - f / 2 - kSideMargin, std::max(w * positionX, f / 2 + kSideMargin));
    // bottom is measured upward from the lower edge, hence 1 - bottom. For a 640 by 360 overlay,
    // bottom 0.1 gives 324 + 24 = 348, held to 342; a field 30 high then spans 327 to 357.
    const double cy = std::min(h - kEdgeMargin, std::max((1 - bottom) * h + kBelowText, kEdgeMargin));
    return {cx - f / 2, cy - fieldHeight / 2, f, fieldHeight};
}

void TitleTypeOverlay::refreshField() {
    const CaptionStyle* caption = editedCaption(*store_);
    if (!caption) {
        // Forgetting the title makes the field fill again if the same title is reopened.
        shownTitle_.reset();
        // The keyboard goes back to the editor, not to the next text field in the window.
        if (field_->hasFocus()) field_->clearFocus();
        if (field_->isVisible()) field_->hide();
        return;
    }
    const Uuid id = **store_->editingTitleID;
    if (shownTitle_ != id) {
        // Filled once each time the field comes up; from then on the field is the text's copy.
        shownTitle_ = id;
        // Without the flag, filling the field would send its text straight to the store through
        // textChanged.
        settingDraft_ = true;
        const std::string& text = caption->text;
        // A title still holding the placeholder text opens as an empty field, so typing replaces
        // that text instead of adding to it.
        field_->setPlainText(text == kTitlePlaceholderText ? QString() : toQString(text));
        field_->moveCursor(QTextCursor::End);
        settingDraft_ = false;
        field_->show();
        field_->raise();
        field_->setFocus(Qt::OtherFocusReason);
    }
    // Also needed when the title is unchanged, since the caption may have moved in the project.
    placeField();
}

void TitleTypeOverlay::placeField() {
    const CaptionStyle* caption = editedCaption(*store_);
    if (!caption || width() <= 0 || height() <= 0) return;
    const QFontMetricsF metrics(field_->font());
    // A plain text document reports its height in lines, not pixels. Nine lines still give a field
    // six lines tall; the 12 added below covers the padding and border, 2 * (5 + 1).
    const int lines = std::clamp(static_cast<int>(std::lround(field_->document()->size().height())), 1, 6);
    const double fieldHeight = std::ceil(metrics.lineSpacing() * lines) + 12;
    const QRectF frame = fieldFrame(size(), caption->positionX.value_or(0.5), caption->bottom, fieldHeight);
    field_->setGeometry(frame.toAlignedRect());
}

void TitleTypeOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeField();
}

void TitleTypeOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    handleClick(event->position());
    event->accept();
}

void TitleTypeOverlay::handleClick(QPointF location) {
    const double w = width(), h = height();
    if (!(w > 0) || !(h > 0)) return;
    if (store_->editingTitleID->has_value()) return commitTyping();  // a click while typing only ends it
    // The store gets fractions of the overlay from its top left: a click at 160, 90 on 640 by 360
    // is 0.25, 0.25.
    const double x = location.x() / w, y = location.y() / h;
    if (const std::optional<Uuid> hit = store_->titleClipID(x, y)) return store_->beginTitleEditing(*hit);
    // The callback holds neither the overlay nor a strong reference to the store, so a late result
    // does nothing once the store is gone.
    std::weak_ptr<StudioStore> weak = store_;
    store_->insertTitle(x, y, [weak](dispatch::Outcome<Uuid> outcome) {
        auto store = weak.lock();
        if (!store) return;
        if (outcome.hasValue()) store->beginTitleEditing(outcome.value());
        else if (outcome.hasError()) store->error = userFacingMessage(outcome.error(), "title insert");
    });
}

void TitleTypeOverlay::commitTyping() {
    // Makes repeated calls harmless, as when a hide is followed by destruction.
    if (!store_->editingTitleID->has_value()) return;
    // The text has to be read before the field is cleared, and cleared under the flag, or the
    // empty text would overwrite the title.
    const std::string text = draft().toStdString();
    settingDraft_ = true;
    field_->clear();
    settingDraft_ = false;
    store_->finishTitleEditing(text);
}

void TitleTypeOverlay::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, such as minimizing, and leaves the typing
    // open.
    if (!event->spontaneous()) commitTyping();
    QWidget::hideEvent(event);
}

bool TitleTypeOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return with Shift or Alt is left to the field; Escape commits whatever the modifiers.
        // Returning true below keeps the committing key out of the text.
        const bool newline = key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_Escape || ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !newline)) {
            commitTyping();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kavri
