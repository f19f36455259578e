/*
 * Runs the modal caption sheet: a list of the project's captions beside controls that edit one
 * caption as a draft. The controls write into draft_ through the setters, and each setter calls
 * refresh(), which pushes the draft back into the widgets while refreshing_ is raised. The project
 * changes through the store, by a deletion or by a run that startTask begins; applying_ keeps a
 * second run from starting until the first reports back. Changes the store signals arrive in
 * storeChanged, which updates the list or, when the document was replaced, closes the sheet. A
 * draft that came with a handoff goes back to the store once, when the sheet closes or is
 * destroyed.
 */
#include "CaptionEditorView.hpp"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "CaptionTypographyControlsView.hpp"
#include "Captions/CaptionRenderer.hpp"
#include "Captions/SubtitleFile.hpp"
#include "Media/SubtitleFileTypes.hpp"
#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/CaptionPictureRun.hpp"
#include "Store/CaptionRestyle.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StoreServices.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {
// 24 × 60 × 60: the latest start that playheadStart() and startNewCaption() give. A start typed
// into the field is not held to it here.
constexpr double kDaySeconds = 86400;
constexpr int kRowPadding = 8;

// The length given here stays for a new caption, because prepareDraft() sets only its text and
// start. A handoff or a selected caption brings its own length.
CaptionEditorDraft defaultDraft() {
    CaptionEditorDraft draft;
    draft.duration = 3;
    return draft;
}

// One caption of the list: its text on at most two lines over its time range. A click selects
// it; a double click opens it in the inspector.
class CaptionListRow : public QAbstractButton {
public:
    CaptionListRow(const QString& text, const QString& range, bool selected, QWidget* parent)
        : QAbstractButton(parent), text_(text), range_(range), selected_(selected) {
        setFont(studioFont(13));
        setCursor(Qt::PointingHandCursor);
        // The row paints its text itself and never sets the button's own text, so a screen reader
        // gets the caption and its time range from these two properties.
        setAccessibleName(text);
        setAccessibleDescription(range);
        // The height follows the width the list gives the row: a fixed height would be the one
        // measured at the hint's width, and a text wrapping only at the row's width would lose
        // its time line.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Called on a left double click. The first click of the pair has already emitted clicked, so
    // the caption is selected before it is opened; the row outlives that selection because
    // rebuildList() keeps rows whose contents did not change.
    std::function<void()> onDoubleClick;

    // markSelectedRow() calls this for every row, so a row whose state stays the same returns
    // early and is not painted again.
    void setSelected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int lines = int(textLines(width - 2 * kRowPadding).size());
        return kRowPadding * 2 + lines * QFontMetrics(font()).lineSpacing() + 4 + QFontMetrics(rangeFont()).height();
    }
    // 170 is also the width the splitter first gives the list pane.
    QSize sizeHint() const override { return {170, heightForWidth(170)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_ || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected_ ? StudioPalette::white(0.1) : StudioPalette::white(0.04));
            painter.drawRoundedRect(rect(), 6, 6);
        }
        const int width = this->width() - 2 * kRowPadding;
        const QFontMetrics metrics(font());
        int y = kRowPadding;
        painter.setFont(font());
        painter.setPen(StudioPalette::primaryText());
        // The same breaking as in heightForWidth(), so the lines drawn are the lines the height
        // was reserved for.
        for (const QString& line : textLines(width)) {
            painter.drawText(QRect(kRowPadding, y, width, metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.lineSpacing();
        }
        painter.setFont(rangeFont());
        painter.setPen(StudioPalette::secondaryText());
        painter.drawText(QRect(kRowPadding, y + 4, width, QFontMetrics(rangeFont()).height()), Qt::AlignLeft, range_);
    }
    // Returns without the base handler, which would treat the second press as a new press and lead
    // to another click on release.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onDoubleClick) {
            onDoubleClick();
            return;
        }
        QAbstractButton::mouseDoubleClickEvent(event);
    }
    // The background depends on underMouse(), so the row has to be painted again when the pointer
    // comes in, and in leaveEvent() when it goes.
    void enterEvent(QEnterEvent* event) override {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    static QFont rangeFont() {
        // Digits of one width, so that the ranges of the rows line up.
        QFont font = studioFont(11);
        font.setFamilies({QStringLiteral("Noto Sans Mono CJK KR")});
        font.setStyleHint(QFont::Monospace);
        return font;
    }

    // The text broken to the width, at most two lines; the second ends in "…" when more follows.
    QStringList textLines(int width) const {
        // A layout pass may ask about very narrow widths: a row width of 10 less the padding of 16
        // would be -6, and 20 is used instead.
        width = std::max(width, 20);
        QString text = text_;
        // QTextLayout lays out a single paragraph and does not break at a newline character; the
        // line separator is what forces a break inside it.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        // Where the second line begins in the text, kept so that the rest of the caption can be
        // cut from there if a third line turns up.
        int secondStart = -1;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == 1) secondStart = line.textStart();
            // A third line means the text is too long for two. The second line is then made again
            // from everything after the first, with breaks turned into spaces, and elided to the
            // width. For three short lines "a", "b" and "c" the row shows "a" and then "b c"; the
            // "…" appears when that joined rest does not fit.
            if (lines.size() == 2) {
                const QString rest = text.mid(secondStart).replace(QChar::LineSeparator, QLatin1Char(' '));
                lines[1] = QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width);
                break;
            }
            lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
        }
        layout.endLayout();
        // An empty caption still counts as one line, so its row keeps a text line above the time
        // range.
        if (lines.isEmpty()) lines << QString();
        return lines;
    }

    QString text_;
    QString range_;
    bool selected_;
};

// The draft drawn by the caption renderer on a dark frame of the canvas's proportions, for sheets
// whose window offers no preview of its own.
class DraftPreview : public QWidget {
public:
    explicit DraftPreview(QWidget* parent) : QWidget(parent) {
        setFixedHeight(150);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Renders the draft off screen and keeps the picture for paintEvent(). The width follows the
    // canvas: 1920 × 1080 gives 300 × 16/9, rounded to 533, and 1080 × 1920 gives 169. A canvas
    // height of zero falls back to 16:9, and the clamp bounds the bitmap for extreme proportions.
    void show(const CaptionEditorDraft& draft, std::int64_t canvasWidth, std::int64_t canvasHeight) {
        aspect_ = canvasHeight > 0 ? double(canvasWidth) / double(canvasHeight) : 16.0 / 9.0;
        const int height = 300;  // twice the view, so the text stays sharp
        const int width = std::clamp(int(std::lround(height * aspect_)), 1, 4096);
        // Cleared before drawing, so that a draft the renderer refuses leaves the empty frame and
        // not the picture of the previous draft.
        image_ = QImage();
        try {
            const CaptionRenderer::Layout layout = CaptionRenderer::layout(draft.style, width, height, false);
            const imaging::Bitmap bitmap = CaptionRenderer::draw(layout, draft.style.background, CaptionRect{0, 0, double(width), double(height)});
            // This QImage constructor only refers to the bitmap's bytes, and the bitmap ends with
            // the try block; copy() gives image_ pixels of its own.
            image_ = QImage(bitmap.data.data(), bitmap.width, bitmap.height, int(bitmap.bytesPerRow()),
                            QImage::Format_RGBA8888_Premultiplied)
                         .copy();
        } catch (const StudioError&) {
            // An empty or invalid draft shows the empty frame.
        }
        update();
    }

protected:
    // Fits the frame into the widget, centred. At 16:9 and a height of 150, a widget 400 wide gets
    // a frame 267 × 150 starting at x 66; one only 240 wide gets 240 × 135 starting at y 7.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int w = std::min(width(), int(std::lround(height() * aspect_)));
        const int h = int(std::lround(w / aspect_));
        const QRect frame((width() - w) / 2, (height() - h) / 2, w, h);
        painter.fillRect(frame, QColor(18, 18, 20));
        painter.setPen(StudioPalette::white(0.12));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        if (!image_.isNull()) painter.drawImage(frame, image_);
    }

private:
    QImage image_;
    double aspect_ = 16.0 / 9.0;
};

// A start of 1.5 and a duration of 3 read "1.50–4.50". The text is also part of the key in
// rebuildList(), so a move too small to show in two decimals does not make the rows again.
QString rangeText(const TimelineClip& clip) {
    return QString::asprintf("%.2f–%.2f", clip.start, clip.start + clip.duration);
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    return studioLabel(text, 13, QFont::Normal, StudioPalette::primaryText(), parent);
}
}  // namespace

CaptionEditorView::CaptionEditorView(std::shared_ptr<StudioStore> store, std::function<void()> openMogrt,
                                     CaptionEditorCompanions companions, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), openMogrt_(std::move(openMogrt)), companions_(std::move(companions)),
      draft_(defaultDraft()) {
    setObjectName(QStringLiteral("CaptionEditor"));
    setWindowTitle(QStringLiteral("자막"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kWidth, kHeight);
    setAcceptDrops(true);
    fillBackground(*this, StudioPalette::background());
    // Session and draft are settled before any control is built, because the getters given to the
    // style menu and the typography controls read draft_ and can be called as soon as they are
    // handed over.
    session_ = store_->session;
    prepareDraft();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(buildHeader());

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("captionSplit"));
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgba(255,255,255,0.12); }"));
    split_ = split;

    auto* listScroll = new QScrollArea(split);
    listScroll->setObjectName(QStringLiteral("captionList"));
    listScroll->setWidgetResizable(true);
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll->setMinimumWidth(150);
    listScroll->setMaximumWidth(220);
    auto* listBody = new QWidget(listScroll);
    auto* list = new QVBoxLayout(listBody);
    list->setContentsMargins(0, 0, 6, 0);
    list->setSpacing(4);
    list_ = list;
    listScroll->setWidget(listBody);
    listScroll_ = listScroll;
    split->addWidget(listScroll);
    split->addWidget(buildEditingPane());
    // What is left for the editing pane: the sheet's width less the two side margins of 18, the
    // list's 170 and the handle's 1.
    split->setSizes({170, kWidth - 36 - 171});
    split->setStretchFactor(1, 1);
    column->addWidget(split, 1);

    auto* failure = studioLabel(QString(), 12, QFont::Normal, QColor(Qt::red), this);
    failure->setObjectName(QStringLiteral("failure"));
    failure->setWordWrap(true);
    // A failure is shown as it is written; with the automatic format, a message that looks like
    // markup would be rendered as rich text.
    failure->setTextFormat(Qt::PlainText);
    failureLabel_ = failure;
    column->addWidget(failure);
    column->addWidget(buildFooter());

    // Takes a value of any type, so one handler serves all three signals; it reads the current
    // state from the store and ignores the value passed.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->editingCancellationRevision.subscribe(changed));
    rebuildList();
    refresh();
}

// Subscriptions go first, so that whatever the store signals while it takes the draft back does
// not call into a sheet being destroyed. The hand-back here serves a sheet deleted without passing
// through done().
CaptionEditorView::~CaptionEditorView() {
    connections_.clear();
    handBackDraft();
}

QMenu* CaptionEditorView::fileMenu() const { return fileMenu_; }

// Looks the clip up afresh on each call, so the result has its present place and text. It is empty
// also when draft_.selected names a clip that is no longer among the store's captions, for example
// after a deletion elsewhere.
std::optional<TimelineClip> CaptionEditorView::selectedCaption() const {
    if (!draft_.selected) return std::nullopt;
    for (const TimelineClip& clip : store_->captionClips())
        if (clip.id == *draft_.selected) return clip;
    return std::nullopt;
}

// Decides both whether the "적용" button is enabled and whether applyDraft() goes on. A start of 0
// passes, a duration of 0 does not, and the finite checks turn away NaN and infinity.
bool CaptionEditorView::canApply() const {
    return !applying_ && !isBlank(draft_.style.text.str()) && std::isfinite(draft_.duration) && draft_.duration > 0 &&
           std::isfinite(draft_.start) && draft_.start >= 0;
}

// Held between 0 and one day: -0.5 becomes 0 and 90000 becomes 86400. The finite check comes first
// because NaN has no order and would make min and max meaningless.
double CaptionEditorView::playheadStart() const {
    const double t = store_->editorTransport().currentTime();
    if (!std::isfinite(t)) return 0;
    return std::max(std::min(t, kDaySeconds), 0.0);
}

// Overwrites the whole draft, unapplied edits included. A clip without a caption leaves it as it
// was. The widgets are not touched, so a caller with the sheet already built has to refresh
// afterwards.
void CaptionEditorView::loadClip(const TimelineClip& clip) {
    if (!clip.caption) return;
    draft_.selected = clip.id;
    draft_.style = *clip.caption;
    draft_.start = clip.start;
    draft_.duration = clip.duration;
}

// Picks the first draft in order: one handed over by the store, then the selected clip if it has a
// caption, then an empty caption at the playhead.
void CaptionEditorView::prepareDraft() {
    if (const std::optional<CaptionEditorHandoff> handoff = store_->pendingCaptionEditorHandoff()) {
        // Remembered so that handBackDraft() can return the draft under the same id; without an id
        // nothing is returned.
        handoffID_ = handoff->id;
        draft_ = handoff->draft;
        return;
    }
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (clip && clip->caption) {
        loadClip(*clip);
        return;
    }
    draft_.selected.reset();
    draft_.style.text = Text();
    draft_.start = playheadStart();
}

// Reached from done() and again from the destructor, so the flag lets only the first call act. It
// cancels a running task and returns the draft as it stands, applied or not.
void CaptionEditorView::handBackDraft() {
    if (handedBack_) return;
    handedBack_ = true;
    if (task_) task_->cancel();
    if (handoffID_) store_->returnCaptionEditorDraft(draft_, *handoffID_);
}

// accept(), reject() and the window's close button all end here, which makes it the one place to
// hand the draft back before the dialog closes.
void CaptionEditorView::done(int result) {
    handBackDraft();
    QDialog::done(result);
}

void CaptionEditorView::storeChanged() {
    // The new session is stored before reject(), so that a signal arriving while the sheet closes
    // does not enter this branch a second time.
    if (store_->session != session_) {
        // Another document: whatever runs is stopped and the sheet goes.
        session_ = store_->session;
        if (task_) task_->cancel();
        reject();
        return;
    }
    rebuildList();
    refresh();
}

// Empties the text and drops the selection but keeps the style and duration, so captions can be
// written in a row with one look. After a caption at 4 that lasts 2.5 the new one starts at 6.5;
// without `after` it starts at the playhead. The project is unchanged until the draft is applied.
void CaptionEditorView::startNewCaption(const std::optional<TimelineClip>& after) {
    failure_.reset();
    double t = store_->editorTransport().currentTime();
    draft_.selected.reset();
    draft_.style.text = Text();
    if (after) t = after->start + after->duration;
    draft_.start = std::isfinite(t) ? std::max(std::min(t, kDaySeconds), 0.0) : 0;
    rebuildList();
    refresh();
}

// Replaces the draft, unapplied edits included, and moves the store's selection and the playhead
// along with it.
void CaptionEditorView::selectCaption(const TimelineClip& clip) {
    loadClip(clip);
    failure_.reset();
    store_->selectedClip = clip.id;
    store_->editorTransport().seek(clip.start, true);
    rebuildList();
    refresh();
}

void CaptionEditorView::openCaption(const Uuid& clipID) {
    store_->focusCaptionClip(clipID);
    accept();
}

// After typing, the draft and the editor hold the same text, so the refresh() here leaves the
// editor and its cursor alone.
void CaptionEditorView::setText(const std::string& text) {
    draft_.style.text = Text(text);
    refresh();
}

// Takes the number as given. A start or duration out of range stays in the draft, and canApply()
// turns the "적용" button off until it is corrected.
void CaptionEditorView::setStart(double start) {
    draft_.start = start;
    refresh();
}

void CaptionEditorView::setDuration(double duration) {
    draft_.duration = duration;
    refresh();
}

// Replaces the entire style, and the caption's text is part of it. Callers therefore begin from
// the style their getter returned and change that.
void CaptionEditorView::setStyle(const CaptionStyle& style) {
    draft_.style = style;
    refresh();
}

// Frames one asynchronous run: marks the sheet as applying, keeps the cancellation source in
// task_, then calls `run` at once with a token and a finish callback. As long as the sheet exists,
// `run` has to call finish on every path, with a message on failure and nullopt otherwise; until
// then applying_ stays set and the editing controls stay disabled.
void CaptionEditorView::startTask(
    std::function<void(dispatch::CancellationToken, std::function<void(std::optional<std::string>)>)> run) {
    applying_ = true;
    failure_.reset();
    auto source = std::make_shared<dispatch::CancellationSource>();
    task_ = source;
    const Uuid session = store_->session;
    refresh();
    // The work can outlive the sheet, so the callback checks this pointer before it touches a
    // member.
    QPointer<CaptionEditorView> self(this);
    run(source->token(), [self, source, session](std::optional<std::string> failure) {
        if (!self) return;
        if (self->task_ == source) self->task_.reset();
        // A failure that belongs to a document since replaced is dropped, but the lines below
        // still end the applying state.
        if (failure && self->store_->session == session) self->failure_ = std::move(failure);
        self->applying_ = false;
        self->rebuildList();
        self->refresh();
    });
}

// A cue holds its end, not its length: a start of 2 and a duration of 3 make a cue from 2 to 5.
// With a selected caption its id goes along as the one to replace; without one, none is named.
void CaptionEditorView::applyDraft() {
    if (!canApply()) return;
    applyCues({SubtitleCue{draft_.start, draft_.start + draft_.duration, draft_.style.text.str()}}, draft_.selected);
}

void CaptionEditorView::applyCues(const std::vector<SubtitleCue>& cues, std::optional<Uuid> replacing) {
    if (applying_) return;
    // Copied before the run starts, so that all cues get the style the draft had at that moment.
    const CaptionStyle style = draft_.style;
    QPointer<CaptionEditorView> self(this);
    startTask([self, cues, style, replacing](dispatch::CancellationToken cancel, auto finish) {
        const Uuid session = self->store_->session;
        self->store_->applyCaptionMedia(
            cues, style, replacing, {},
            [self, session, finish](dispatch::Outcome<std::vector<Uuid>> outcome) {
                if (!self) return;
                // Loads the first resulting clip into the draft, so that the next "적용" replaces
                // that caption and does not add another. An import of three cues leaves the first
                // one open. This happens before finish, whose list update then marks the right
                // row.
                if (outcome.hasValue() && self->store_->session == session && !outcome.value().empty()) {
                    for (const TimelineClip& clip : self->store_->project->clips)
                        if (clip.id == outcome.value().front() && clip.caption) {
                            self->loadClip(clip);
                            break;
                        }
                }
                finish(outcome.hasError() ? std::optional(outcome.errorMessage()) : std::nullopt);
            },
            cancel);
    });
}

// Goes straight to the store without a run. The draft keeps its style and times, so a replacement
// can be typed for the same place.
void CaptionEditorView::deleteSelectedCaption() {
    if (!draft_.selected || applying_) return;
    store_->deleteClip(*draft_.selected);
    draft_.selected.reset();
    draft_.style.text = Text();
    rebuildList();
    refresh();
}

// Only asks the run to stop. The sheet stays in its applying state until the run calls finish.
void CaptionEditorView::stopApplying() {
    if (task_) task_->cancel();
}

void CaptionEditorView::importSubtitleFile() {
    if (applying_) return;
    OpenPanelOptions options;
    options.allowedContentTypes = subtitleImportContentTypes();
    options.message = "SRT · VTT 가져오기";
    const std::vector<std::filesystem::path> chosen = store_->services().interface->runOpenPanel(options);
    // Cancelling the panel gives no path; that and a choice of several files both end here without
    // a message.
    if (chosen.size() != 1) return;
    importSubtitleFile(chosen.front().string());
}

void CaptionEditorView::importSubtitleFile(const std::string& path) {
    if (applying_) return;
    std::vector<SubtitleCue> cues;
    // The file is read completely before a run begins, so one that cannot be read shows its
    // message and leaves the project unchanged.
    try {
        cues = readSubtitleFile(path);
    } catch (const StudioError& e) {
        failure_ = std::string(e.what());
        refresh();
        return;
    }
    // No clip to replace is named, even when the draft has a selected caption. The cues all take
    // the draft's style.
    applyCues(cues, std::nullopt);
}

void CaptionEditorView::exportSubtitles(bool asVTT) { store_->exportSubtitles(asVTT); }

void CaptionEditorView::openMogrtBridge() {
    // Copied out before accept(), since closing may bring the end of the sheet and its members.
    std::function<void()> open = openMogrt_;
    accept();
    if (open) open();
}

// The check changed clips in the project while the draft still holds the old values, which the
// next "적용" would write back. Only size, bottom and horizontal position are taken over, so
// unapplied text and other design edits in the draft survive.
void CaptionEditorView::readabilityApplied(const std::set<Uuid>& changed) {
    if (!draft_.selected || !changed.count(*draft_.selected)) return;
    for (const TimelineClip& clip : store_->project->clips)
        if (clip.id == *draft_.selected && clip.caption) {
            draft_.style.size = clip.caption->size;
            draft_.style.bottom = clip.caption->bottom;
            draft_.style.positionX = clip.caption->positionX;
            refresh();
            return;
        }
}

void CaptionEditorView::applyStyleToCaptions(const std::set<Uuid>& chosen) {
    if (applying_) return;
    const CaptionAppearance appearance = CaptionAppearance::of(draft_.style);
    QPointer<CaptionEditorView> self(this);
    startTask([self, appearance, chosen](dispatch::CancellationToken cancel, auto finish) {
        // Validated inside the run so that a refusal takes the same way out as any failure: finish
        // shows the message and ends the applying state.
        try {
            appearance.validate();
        } catch (const StudioError& e) {
            return finish(std::string(e.what()));
        }
        // The restyled clips are worked out from the snapshot passed to the function, not from
        // clips held since the captions were chosen.
        updateCaptionStyles(
            *self->store_, [appearance, chosen](const StudioProject& snapshot) { return appearance.restyledClips(snapshot, chosen); },
            renderCaptionPNG,
            [self, finish](dispatch::Outcome<std::vector<Uuid>> outcome) {
                if (!self) return;
                finish(outcome.hasError() ? std::optional(outcome.errorMessage()) : std::nullopt);
            },
            cancel);
    });
}

// The picker closes as soon as captions are chosen; the restyle then runs in this sheet, its
// progress and "중단" in the footer and a failure under the list.
void CaptionEditorView::openStyleTargets() {
    if (!companions_.selectStyleTargets || applying_) return;
    QPointer<CaptionEditorView> self(this);
    styleTargets_ = companions_.selectStyleTargets(this, store_->captionClips(), draft_.selected, [self](const std::set<Uuid>& ids) {
        if (!self) return;
        if (self->styleTargets_) self->styleTargets_->accept();
        self->applyStyleToCaptions(ids);
    });
}

// Takes over the caption selected in the store once the transcription sheet is gone. If the draft
// already shows that caption, nothing is reloaded and its unapplied edits stay; a draft without a
// selection differs from any id and is replaced.
void CaptionEditorView::transcriptionDismissed() {
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (!clip || !clip->caption || clip->id == draft_.selected) return;
    loadClip(*clip);
    rebuildList();
    refresh();
}

// `moved` tells a move from a deletion. If the draft's caption was deleted, the draft becomes a
// new, empty caption at the playhead; if it was moved, only the start is taken over, so text and
// design still being edited are kept. Changes to other captions leave the draft alone.
void CaptionEditorView::trackToolCommitted(const std::vector<Uuid>& changed, bool moved) {
    if (!draft_.selected || std::ranges::find(changed, *draft_.selected) == changed.end()) return;
    if (!moved) {
        draft_.selected.reset();
        draft_.style.text = Text();
        draft_.start = playheadStart();
    } else {
        for (const TimelineClip& clip : store_->project->clips)
            if (clip.id == *draft_.selected) {
                draft_.start = clip.start;
                break;
            }
    }
    rebuildList();
    refresh();
}

void CaptionEditorView::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!applying_ && urls.size() == 1 && urls.front().isLocalFile() &&
        isSubtitleImportFile(urls.front().toLocalFile().toStdString()))
        event->acceptProposedAction();
}

void CaptionEditorView::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Checked again although dragEnterEvent() checked the same, because a run may have started
    // while the file was being dragged.
    if (applying_ || urls.size() != 1 || !urls.front().isLocalFile()) return;
    const std::string path = urls.front().toLocalFile().toStdString();
    if (!isSubtitleImportFile(path)) return;
    event->acceptProposedAction();
    importSubtitleFile(path);
}

QWidget* CaptionEditorView::buildHeader() {
    auto* header = new QWidget(this);
    header_ = header;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(studioLabel(QStringLiteral("자막"), 15, QFont::DemiBold, StudioPalette::primaryText(), header));
    row->addStretch(1);

    auto* transcribe = new QPushButton(QStringLiteral("자동 자막…"), header);
    transcribe->setObjectName(QStringLiteral("자동 자막…"));
    // Push buttons in a QDialog are auto-default, so one with the focus would take the Enter key.
    // Turning that off here and on the other buttons leaves "적용" as the default.
    transcribe->setAutoDefault(false);
    if (!companions_.transcribe) transcribe->setToolTip(QStringLiteral("음성 인식 패널이 이 빌드에 없습니다."));
    connect(transcribe, &QPushButton::clicked, this, [this] {
        if (!companions_.transcribe) return;
        QPointer<CaptionEditorView> self(this);
        companions_.transcribe(this, draft_.style, [self] {
            if (self) self->transcriptionDismissed();
        });
    });
    transcribeButton_ = transcribe;
    row->addWidget(transcribe);

    if (companions_.styleMenu) {
        // The menu gets functions and not values, so it reads the draft and whether there are
        // captions at the time it asks. Its style changes come back through setStyle() like those
        // of the other controls.
        styleMenu_ = companions_.styleMenu(
            header, [this] { return draft_.style; }, [this](const CaptionStyle& style) { setStyle(style); },
            [this] { return !store_->captionClips().empty(); }, [this] { openStyleTargets(); });
        if (styleMenu_) row->addWidget(styleMenu_);
    }

    auto* file = new QToolButton(header);
    file->setObjectName(QStringLiteral("자막 파일과 템플릿"));
    file->setAccessibleName(QStringLiteral("자막 파일과 템플릿"));
    file->setToolTip(QStringLiteral("자막 파일과 템플릿"));
    file->setIcon(symbolIcon("ellipsis"));
    file->setPopupMode(QToolButton::InstantPopup);
    file->setAutoRaise(true);
    file->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(file);
    fileMenu_ = menu;
    auto add = [this, menu](const QString& title, std::function<void()> action) {
        QAction* entry = menu->addAction(title);
        // refresh() finds the entries by these names, "…" included. A title changed here has to be
        // changed there too, or the entry is no longer switched on and off.
        entry->setObjectName(title);
        connect(entry, &QAction::triggered, this, std::move(action));
        return entry;
    };
    add(QStringLiteral("SRT · VTT 가져오기…"), [this] { importSubtitleFile(); });
    add(QStringLiteral("SRT 내보내기…"), [this] { exportSubtitles(false); });
    add(QStringLiteral("VTT 내보내기…"), [this] { exportSubtitles(true); });
    menu->addSeparator();
    add(QStringLiteral("가독성 검사…"), [this] {
        if (!companions_.checkReadability) return;
        QPointer<CaptionEditorView> self(this);
        companions_.checkReadability(this, draft_.selected, [self](const std::set<Uuid>& ids) {
            if (self) self->readabilityApplied(ids);
        });
    });
    // Serves both track entries: true moves captions, false deletes them. The track of the
    // selected caption is passed along, or none without a selection, and the same flag comes back
    // to trackToolCommitted().
    auto track = [this](bool moves) {
        if (!companions_.editTrack) return;
        const std::optional<TimelineClip> selected = selectedCaption();
        QPointer<CaptionEditorView> self(this);
        companions_.editTrack(this, moves, selected ? std::optional(selected->track) : std::nullopt,
                              [self, moves](const std::vector<Uuid>& ids) {
                                  if (self) self->trackToolCommitted(ids, moves);
                              });
    };
    add(QStringLiteral("자막 이동…"), [track] { track(true); });
    add(QStringLiteral("자막 삭제…"), [track] { track(false); });
    menu->addSeparator();
    add(QStringLiteral("MOGRT 템플릿…"), [this] { openMogrtBridge(); });
    file->setMenu(menu);
    fileButton_ = file;
    row->addWidget(file);
    return header;
}

QWidget* CaptionEditorView::buildEditingPane() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("captionEditingPane"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 0, 8, 0);
    column->setSpacing(12);

    // A companion may bring its own preview; otherwise DraftPreview stands in. Both end up as a
    // widget and a show function in preview_, so refresh() need not know which one it has.
    if (companions_.preview) {
        preview_ = companions_.preview(body);
    } else {
        auto* preview = new DraftPreview(body);
        preview_ = {preview, [preview](const CaptionEditorDraft& d, std::int64_t w, std::int64_t h) { preview->show(d, w, h); }};
    }
    if (preview_.widget) {
        preview_.widget->setObjectName(QStringLiteral("captionPreview"));
        column->addWidget(preview_.widget);
    }

    auto* editor = new QPlainTextEdit(body);
    editor->setObjectName(QStringLiteral("captionText"));
    editor->setAccessibleName(QStringLiteral("자막 문장"));
    editor->setFont(studioFont(16));
    editor->setMinimumHeight(100);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,0.18); padding: 8px; border-radius: 6px; }"));
    // setPlainText() emits textChanged as well. Without the flag, refresh() would call setText(),
    // and that would call refresh() again from inside.
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        if (!refreshing_) setText(editor->toPlainText().toStdString());
    });
    textEditor_ = editor;
    column->addWidget(editor);

    auto* times = new QHBoxLayout;
    times->setSpacing(8);
    auto field = [body](const QString& name) {
        auto* f = new StudioNumberField(3, body);
        f->setObjectName(name);
        f->setAccessibleName(name);
        f->setPlaceholderText(name);
        f->setFixedWidth(75);
        return f;
    };
    times->addWidget(fieldLabel(QStringLiteral("시작"), body));
    startField_ = field(QStringLiteral("시작"));
    startField_->onCommit = [this](double v) { setStart(v); };
    times->addWidget(startField_);
    times->addSpacing(6);
    times->addWidget(fieldLabel(QStringLiteral("길이"), body));
    durationField_ = field(QStringLiteral("길이"));
    durationField_->onCommit = [this](double v) { setDuration(v); };
    times->addWidget(durationField_);
    times->addWidget(studioLabel(QStringLiteral("초"), 13, QFont::Normal, StudioPalette::secondaryText(), body));
    times->addStretch(1);
    column->addLayout(times);

    if (companions_.readabilityNotice) {
        notice_ = companions_.readabilityNotice(body);
        if (notice_.widget) column->addWidget(notice_.widget);
    }

    // The draft is not in the project: a slider drag is no edit of the document.
    auto* design = new CaptionTypographyControlsView(
        store_, [this] { return draft_.style; }, [this](const CaptionStyle& style, bool) { setStyle(style); }, false,
        [](bool) {}, body);
    typography_ = design;
    column->addWidget(design);
    column->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

QWidget* CaptionEditorView::buildFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    // Shown by refresh() while a run is on. It lies outside the splitter, which is disabled during
    // a run, so "중단" can still be clicked.
    auto* busy = new QWidget(footer);
    auto* busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(8);
    auto* progress = new QProgressBar(busy);
    // An empty range makes the bar a moving busy indicator; a run reports no amount of progress to
    // show.
    progress->setRange(0, 0);
    progress->setFixedWidth(60);
    progress->setTextVisible(false);
    busyRow->addWidget(progress);
    auto* stop = new QPushButton(QStringLiteral("중단"), busy);
    stop->setObjectName(QStringLiteral("중단"));
    stop->setAutoDefault(false);
    connect(stop, &QPushButton::clicked, this, [this] { stopApplying(); });
    busyRow->addWidget(stop);
    footerBusy_ = busy;
    row->addWidget(busy);

    auto* remove = new QPushButton(QStringLiteral("삭제"), footer);
    remove->setObjectName(QStringLiteral("삭제"));
    remove->setAutoDefault(false);
    remove->setStyleSheet(QStringLiteral("QPushButton { color: #ff6b6b; }"));
    connect(remove, &QPushButton::clicked, this, [this] { deleteSelectedCaption(); });
    deleteButton_ = remove;
    row->addWidget(remove);
    row->addStretch(1);

    auto* close = new QPushButton(QStringLiteral("닫기"), footer);
    close->setObjectName(QStringLiteral("닫기"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    auto* apply = new QPushButton(QStringLiteral("적용"), footer);
    apply->setObjectName(QStringLiteral("적용"));
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, [this] { applyDraft(); });
    applyButton_ = apply;
    row->addWidget(apply);
    return footer;
}

// Marks the row of the draft's caption and brings it into view when it lies outside; the list
// itself does not move.
void CaptionEditorView::markSelectedRow(bool reveal) {
    for (const auto& [id, row] : rows_) {
        if (!row) continue;
        const bool selected = draft_.selected == id;
        // The cast holds because rebuildList() puts nothing but CaptionListRow objects into rows_.
        static_cast<CaptionListRow*>(row.data())->setSelected(selected);
        if (reveal && selected && listScroll_) listScroll_->ensureWidgetVisible(row, 0, 0);
    }
}

// Brings the list in line with the store. It compares a text key of ids, captions and time ranges
// with the last one, and only a difference makes the rows again.
void CaptionEditorView::rebuildList() {
    if (!list_) return;
    const std::vector<TimelineClip> captions = store_->captionClips();
    const bool hasSelection = selectedCaption().has_value();
    // The rows are made again only when what they show changed; a selection only marks its row.
    std::string key = "rows\n";
    for (const TimelineClip& clip : captions)
        key += clip.id.toString() + (clip.caption ? clip.caption->text.str() : clip.name.str()) +
               rangeText(clip).toStdString() + "\n";
    // Keeping the rows here also matters for input: a click selects a caption and comes through
    // this method, and the row has to be still there for the second click of a double click. The
    // key begins with a fixed word, so a list without captions does not have an empty key.
    if (key == listKey_) return markSelectedRow();
    listKey_ = key;
    // Read before the rows are taken out, since an emptied list would lose its scroll position.
    const int scrolled = listScroll_ ? listScroll_->verticalScrollBar()->value() : 0;
    rows_.clear();
    while (QLayoutItem* item = list_->takeAt(0)) {
        // The button or row may be the very one whose click led here, so it is deleted only once
        // control is back in the event loop. Until then it remains a child of the list, and hiding
        // it keeps it from showing among the new rows.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (inner->widget()) inner->widget()->deleteLater();
                delete inner;
            }
        }
        // takeAt() hands over the layout item, which is separate from its widget and has to be
        // deleted by the caller.
        delete item;
    }
    QWidget* owner = list_->parentWidget();
    auto* newRow = new QWidget(owner);
    auto* newLayout = new QHBoxLayout(newRow);
    newLayout->setContentsMargins(0, 0, 0, 4);
    newLayout->setSpacing(4);
    auto* fresh = new QPushButton(hasSelection ? QStringLiteral("다음 자막") : QStringLiteral("새 자막"), newRow);
    fresh->setObjectName(QStringLiteral("newCaption"));
    fresh->setAutoDefault(false);
    // The selection is read at the click, not when the button is made, because this button stays
    // while the selection changes.
    connect(fresh, &QPushButton::clicked, this, [this] { startNewCaption(selectedCaption()); });
    newButton_ = fresh;
    newLayout->addWidget(fresh, 1);
    auto* where = new QToolButton(newRow);
    where->setObjectName(QStringLiteral("새 자막 위치"));
    where->setAccessibleName(QStringLiteral("새 자막 위치"));
    where->setIcon(symbolIcon("chevron.down"));
    where->setAutoRaise(true);
    where->setPopupMode(QToolButton::InstantPopup);
    where->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* whereMenu = new QMenu(where);
    QAction* atPlayhead = whereMenu->addAction(QStringLiteral("현재 위치에 새 자막"));
    // Passes no caption, so the start is the playhead even when a caption is selected.
    connect(atPlayhead, &QAction::triggered, this, [this] { startNewCaption(std::nullopt); });
    where->setMenu(whereMenu);
    newLayout->addWidget(where);
    list_->addWidget(newRow);

    for (const TimelineClip& clip : captions) {
        // A clip without caption data is listed under its name, as in the key above.
        const QString text = toQString(clip.caption ? clip.caption->text.str() : clip.name.str());
        auto* row = new CaptionListRow(text, rangeText(clip), draft_.selected == clip.id, owner);
        row->setObjectName(QStringLiteral("captionRow"));
        const Uuid id = clip.id;
        // Holds the id and not the clip, so a click loads the clip as the store has it then. If it
        // is gone, the click does nothing.
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            for (const TimelineClip& c : store_->captionClips())
                if (c.id == id) return selectCaption(c);
        });
        row->onDoubleClick = [this, id] { openCaption(id); };
        list_->addWidget(row);
        rows_.emplace_back(id, row);
    }
    list_->addStretch(1);
    // The new rows have their places only once the layout has run: until then the list keeps its
    // place, and the selected row is brought into view from where they stand.
    markSelectedRow(false);
    if (!listScroll_) return;
    // With `this` as context, the timer's call is dropped if the sheet is destroyed first. The old
    // scroll position is restored before the selected row is marked, so the list moves on from
    // there only if that row lies outside the view.
    QTimer::singleShot(0, this, [this, scrolled] {
        if (!listScroll_) return;
        listScroll_->verticalScrollBar()->setValue(scrolled);
        markSelectedRow();
    });
}

// Writes the draft and the sheet's state into the widgets and changes neither. Most widgets are
// checked for existence first, and the companions' show functions may be absent.
void CaptionEditorView::refresh() {
    refreshing_ = true;
    const bool hasCaptions = !store_->captionClips().empty();
    // Covers the list and the editing pane together, so the user cannot change the draft or choose
    // another caption during a run.
    if (split_) split_->setEnabled(!applying_);
    // Automatic captions also wait while the store itself is busy; the controls around this one
    // look only at the sheet's own run.
    if (transcribeButton_) transcribeButton_->setEnabled(!applying_ && !*store_->isBusy && bool(companions_.transcribe));
    if (styleMenu_) styleMenu_->setEnabled(!applying_);
    if (fileButton_) fileButton_->setEnabled(!applying_);
    if (fileMenu_) {
        const QString unavailable = QStringLiteral("이 빌드에 없는 기능입니다.");
        for (QAction* action : fileMenu_->actions()) {
            const QString name = action->objectName();
            if (name == QStringLiteral("SRT 내보내기…") || name == QStringLiteral("VTT 내보내기…")) {
                action->setEnabled(hasCaptions);
            } else if (name == QStringLiteral("가독성 검사…")) {
                action->setEnabled(hasCaptions && bool(companions_.checkReadability));
                if (!companions_.checkReadability) action->setToolTip(unavailable);
            } else if (name == QStringLiteral("자막 이동…") || name == QStringLiteral("자막 삭제…")) {
                action->setEnabled(hasCaptions && bool(companions_.editTrack));
                if (!companions_.editTrack) action->setToolTip(unavailable);
            }
        }
    }
    // The text is set only when it differs, because setPlainText() resets the cursor and the undo
    // history, which would disturb each keystroke.
    if (textEditor_ && textEditor_->toPlainText().toStdString() != draft_.style.text.str()) {
        textEditor_->setPlainText(toQString(draft_.style.text.str()));
        textEditor_->moveCursor(QTextCursor::End);
    }
    if (startField_) startField_->setValue(draft_.start);
    if (durationField_) durationField_->setValue(draft_.duration);
    if (typography_) typography_->refresh();
    if (preview_.show) preview_.show(draft_, store_->project->canvasWidth, store_->project->canvasHeight);
    if (notice_.show) notice_.show(draft_, store_->project->canvasWidth, store_->project->canvasHeight);
    // A selection alone does not make the list again, so the button's title is brought up to date
    // here.
    if (newButton_) newButton_->setText(selectedCaption() ? QStringLiteral("다음 자막") : QStringLiteral("새 자막"));
    if (failureLabel_) {
        failureLabel_->setText(toQString(failure_.value_or("")));
        failureLabel_->setVisible(failure_.has_value());
    }
    if (footerBusy_) footerBusy_->setVisible(applying_);
    if (deleteButton_) deleteButton_->setVisible(!applying_ && draft_.selected.has_value());
    if (applyButton_) applyButton_->setEnabled(canApply());
    // Lowered only after the widgets above have their values, so that text set by the code is not
    // taken for typing.
    refreshing_ = false;
}

}  // namespace kavri
