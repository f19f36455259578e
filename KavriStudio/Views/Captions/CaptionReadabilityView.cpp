/*
 * Judges every caption clip of the project for readability and refits the ticked ones on request.
 * Reloading turns the store's caption clips into rows, keeps the ticks whose clips still exist,
 * rebuilds the row widgets and ends by refreshing the controls. The ticks live in one set of clip
 * IDs, which the check boxes merely mirror. Applying hands a copy of that set to the store's
 * asynchronous restyle, and its completion reports the outcome and reloads. The session taken when
 * the sheet opens ties it to one document, so a change of session closes it. A separate label at
 * the end runs the same evaluation on a style not yet in the timeline.
 */
#include "CaptionReadabilityView.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>

#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/CaptionRestyle.hpp"
#include "Store/StudioStore.hpp"
#include "Captions/CaptionPicture.hpp"

namespace kavri {

namespace {

// Text of the title's tooltip only; editing these numbers changes no check made in this view.
constexpr const char* kHelp = "한 줄, 최소 글자 크기 24(화면 높이 1080 기준), 화면 경계, 최소 표시 0.8초";

QColor orange() { return QColor(255, 159, 10); }
QColor red() { return QColor(255, 95, 87); }

// Shows start and end, not start and length: a clip at 1.5 lasting 2.25 reads "1.50–3.75초".
QString timeRange(const TimelineClip& clip) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f–%.2f초", clip.start, clip.start + clip.duration);
    return QString::fromUtf8(text);
}

// Plain text is forced because QLabel otherwise guesses the format, and a caption containing tags
// such as <b> would be rendered instead of shown as typed.
QLabel* wrapped(const QString& text, double points, const QColor& colour, QWidget* parent) {
    QLabel* label = studioLabel(text, points, QFont::Normal, colour, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// The session is read through the member store_, since the parameter has already been moved from.
// This needs store_ to be declared before session_, as members are initialised in declaration
// order.
CaptionReadabilityView::CaptionReadabilityView(std::shared_ptr<StudioStore> store, std::optional<Uuid> initialSelection,
                                               Applied onApplied, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), initialSelection_(initialSelection), onApplied_(std::move(onApplied)),
      session_(store_->session) {
    setObjectName(QStringLiteral("CaptionReadabilityView"));
    setWindowTitle(QStringLiteral("자막 가독성"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(620, 540);
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    QLabel* title = studioLabel(QStringLiteral("자막 가독성"), 15, QFont::DemiBold, StudioPalette::primaryText(), this);
    title->setToolTip(QString::fromUtf8(kHelp));
    header->addWidget(title);
    header->addStretch(1);
    count_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    count_->setObjectName(QStringLiteral("count"));
    header->addWidget(count_);
    toggleAll_ = new QPushButton(this);
    toggleAll_->setObjectName(QStringLiteral("toggleAll"));
    toggleAll_->setAutoDefault(false);
    connect(toggleAll_, &QPushButton::clicked, this, [this] { toggleAll(); });
    header->addWidget(toggleAll_);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("rows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 4, 8, 4);
    holderColumn->setSpacing(12);
    list_ = holderColumn;
    scroll->setWidget(holder);
    fillBackground(*holder, StudioPalette::background());
    column->addWidget(scroll, 1);

    failureLabel_ = wrapped(QString(), 12, red(), this);
    failureLabel_->setObjectName(QStringLiteral("failure"));
    column->addWidget(failureLabel_);

    auto* buttons = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    progress_->setRange(0, 0);
    progress_->setFixedWidth(60);
    progress_->setTextVisible(false);
    buttons->addWidget(progress_);
    buttons->addStretch(1);
    close_ = new QPushButton(QStringLiteral("닫기"), this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setAutoDefault(false);
    fit_ = new QPushButton(QStringLiteral("크기·위치 맞춤"), this);
    fit_->setObjectName(QStringLiteral("크기·위치 맞춤"));
    fit_->setToolTip(QStringLiteral("선택한 자막의 글자 크기와 위치만 맞춤"));
    fit_->setDefault(true);
    for (QPushButton* b : {close_, fit_}) b->setMinimumHeight(28);
    connect(close_, &QPushButton::clicked, this, [this] { stopOrClose(); });
    connect(fit_, &QPushButton::clicked, this, [this] { apply(); });
    buttons->addWidget(close_);
    buttons->addWidget(fit_);
    column->addLayout(buttons);

    // Both callbacks capture a bare `this`, so the connections must not outlive the view; the
    // destructor drops them first. A busy change affects only whether fitting is enabled, so it
    // skips the reload.
    connections_.push_back(store_->project.subscribe([this](const auto&) { storeChanged(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { updateControls(); }));

    // Set before the first reload, which drops the ID again if no caption clip carries it.
    if (initialSelection_) selection_ = {*initialSelection_};
    reload();
}

// Cancels a run still in progress; a completion that arrives after destruction finds its QPointer
// null and returns.
CaptionReadabilityView::~CaptionReadabilityView() {
    connections_.clear();
    if (cancelRun_) cancelRun_->cancel();
}

// Opens without blocking. The sheet deletes itself on closing, so a caller that keeps the returned
// pointer needs a guarded one.
CaptionReadabilityView* CaptionReadabilityView::present(std::shared_ptr<StudioStore> store, QWidget* window,
                                                        std::optional<Uuid> initialSelection, Applied onApplied) {
    auto* sheet = new CaptionReadabilityView(std::move(store), initialSelection, std::move(onApplied), window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void CaptionReadabilityView::storeChanged() {
    if (store_->session != session_) {
        if (cancelRun_) cancelRun_->cancel();
        // Calls the base class directly: the override would only cancel while a run is in progress
        // and leave the sheet open over another document.
        QDialog::reject();
        return;
    }
    // Changes during a run are passed over here, because the completion reloads once at the end.
    if (!applying_) reload();
}

// Evaluation and fitting are tried separately, so a clip that fails one can still show the result
// of the other. A failed evaluation just leaves the row without a summary, while a failed fit is
// kept as text and blocks applying as long as the row is ticked.
void CaptionReadabilityView::reload() {
    const StudioProject& project = *store_->project;
    const int W = int(project.canvasWidth), H = int(project.canvasHeight);
    std::vector<Row> rows;
    for (const TimelineClip& clip : store_->captionClips()) {
        Row row{clip, std::nullopt, std::nullopt, false};
        try {
            row.report = CaptionReadabilityReport::evaluate(clip, W, H);
        } catch (const UserFacingError&) {
        }
        try {
            row.changes = CaptionReadability::fittedStyle(clip, W, H) != *clip.caption;
        } catch (const UserFacingError& e) {
            row.fitFailure = e.what();
        }
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    // Trimming the ticks to existing rows keeps the selection a subset of them, which lets other
    // methods compare sizes to tell whether everything is ticked.
    std::set<Uuid> kept;
    for (const Row& row : rows_)
        if (selection_.count(row.clip.id) > 0) kept.insert(row.clip.id);
    selection_ = std::move(kept);
    rebuildList();
}

// The pointers refer into rows_ and are invalid after the next reload.
std::vector<const CaptionReadabilityView::Row*> CaptionReadabilityView::selectedRows() const {
    std::vector<const Row*> out;
    for (const Row& row : rows_)
        if (selection_.count(row.clip.id) > 0) out.push_back(&row);
    return out;
}

// One ticked row that cannot be fitted blocks the whole batch, and at least one ticked row must
// actually change. With three ticked, two already fitting and one changing, the answer is true; if
// one of them has a fit failure it is false.
bool CaptionReadabilityView::canApply() const {
    const std::vector<const Row*> ticked = selectedRows();
    if (ticked.empty()) return false;
    bool changes = false;
    for (const Row* row : ticked) {
        if (row->fitFailure) return false;
        changes = changes || row->changes;
    }
    return changes;
}

void CaptionReadabilityView::toggleAll() {
    // With 2 of 3 rows ticked the sizes differ, so all 3 become ticked; the next press finds 3
    // equal to 3 and clears them.
    if (selection_.size() == rows_.size()) {
        selection_.clear();
    } else {
        selection_.clear();
        for (const Row& row : rows_) selection_.insert(row.clip.id);
    }
    for (auto& [id, box] : boxes_) {
        // Without the blocker each box would emit toggled and run setTicked, refreshing the
        // controls once per row.
        const QSignalBlocker quiet(box);
        box->setChecked(selection_.count(id) > 0);
    }
    updateControls();
}

// Serves both a click on a box and a direct call, so it also sets the box, with signals blocked to
// avoid calling itself again. Ticks stay frozen during a run, and a change of tick clears the
// previous failure message.
void CaptionReadabilityView::setTicked(const Uuid& clipID, bool ticked) {
    if (applying_) return;
    if (ticked) selection_.insert(clipID);
    else selection_.erase(clipID);
    failure_.reset();
    for (auto& [id, box] : boxes_) {
        if (id != clipID) continue;
        const QSignalBlocker quiet(box);
        box->setChecked(ticked);
    }
    updateControls();
}

void CaptionReadabilityView::apply() {
    if (!canApply() || applying_) return;
    // The completion and the fitting step outlive this call, so they work from copies of the
    // selection and the session instead of reading the view.
    const std::set<Uuid> chosen = selection_;
    const Uuid session = store_->session;
    applying_ = true;
    failure_.reset();
    cancelRun_ = std::make_shared<dispatch::CancellationSource>();
    updateControls();
    const std::shared_ptr<dispatch::CancellationSource> cancel = cancelRun_;
    QPointer<CaptionReadabilityView> self(this);
    StudioStore* store = store_.get();
    // The pictures are drawn on worker threads while the sheet stays responsive; "중단" cancels.
    updateCaptionStyles(
        *store_, [chosen](const StudioProject& project) { return CaptionReadability::fittedClips(project, chosen); },
        {}, [self, store, session, cancel](dispatch::Outcome<std::vector<Uuid>> outcome) {
            // Must come first: the view may be gone by now. Past this check the raw store pointer
            // is usable too, since the view's store_ still holds it.
            if (!self) return;
            CaptionReadabilityView& view = *self;
            if (outcome.hasValue()) {
                // Success is reported only for the same document. An error is shown only if the
                // run was not cancelled, so stopping it leaves no failure message.
                if (store->session == session && view.onApplied_)
                    view.onApplied_(std::set<Uuid>(outcome.value().begin(), outcome.value().end()));
            } else if (outcome.hasError() && !cancel->token().isCancelled() && store->session == session) {
                view.failure_ = outcome.errorMessage();
            }
            // Cleared before the refresh below, which reads this flag to re-enable the controls.
            view.applying_ = false;
            view.cancelRun_.reset();
            if (store->session == session) view.reload();
            else view.updateControls();
        },
        cancel->token());
}

// During a run the first press only requests cancellation; the sheet stays open until the
// completion clears applying_, and a later press closes it.
void CaptionReadabilityView::stopOrClose() {
    if (applying_) {
        if (cancelRun_) cancelRun_->cancel();
        return;
    }
    QDialog::reject();
}

// Qt routes Escape and the window's close button through here, so they too stop a run before they
// can close the sheet.
void CaptionReadabilityView::reject() { stopOrClose(); }

void CaptionReadabilityView::rebuildList() {
    // The old body is hidden at once but deleted later, so a rebuild never destroys widgets that
    // may still be handling an event, and the two lists are not seen together.
    if (listBody_) {
        listBody_->hide();
        listBody_->deleteLater();
    }
    boxes_.clear();
    fitMessages_.clear();
    auto* body = new QWidget;
    listBody_ = body;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const Row& row : rows_) {
        auto* entry = new QWidget(body);
        entry->setObjectName(QStringLiteral("row"));
        auto* line = new QHBoxLayout(entry);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* box = new QCheckBox(entry);
        // Set before the signal is connected, so building the list does not count as ticking.
        box->setChecked(selection_.count(row.clip.id) > 0);
        box->setAccessibleName(toQString(row.clip.caption ? row.clip.caption->text.str() : row.clip.name.str()));
        const Uuid id = row.clip.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setTicked(id, on); });
        line->addWidget(box, 0, Qt::AlignTop);
        boxes_.emplace_back(id, box);
        auto* labels = new QVBoxLayout;
        labels->setSpacing(4);
        const std::string text = row.clip.caption ? row.clip.caption->text.str() : row.clip.name.str();
        labels->addWidget(wrapped(toQString(text), 13.5, StudioPalette::primaryText(), entry));
        labels->addWidget(studioLabel(timeRange(row.clip), 11.5, QFont::Normal, StudioPalette::secondaryText(), entry));
        if (row.report) {
            const bool clean = row.report->issues.empty();
            QLabel* summary = wrapped(clean ? QStringLiteral("문제 없음") : toQString(row.report->summary()), 11.5,
                                      clean ? StudioPalette::secondaryText() : orange(), entry);
            summary->setObjectName(QStringLiteral("summary"));
            labels->addWidget(summary);
        }
        if (row.fitFailure) {
            QLabel* message = wrapped(toQString(*row.fitFailure), 11.5, red(), entry);
            message->setObjectName(QStringLiteral("fitFailure"));
            labels->addWidget(message);
            // Remembered so that updateControls can show the message only while its row is ticked,
            // which is when it blocks applying.
            fitMessages_.emplace_back(id, message);
        }
        line->addLayout(labels, 1);
        column->addWidget(entry);
    }
    column->addStretch(1);
    list_->addWidget(body);
    updateControls();
}

// Derives the state of every control from the current fields, so it has to run after any change to
// the selection, failure_ or applying_.
void CaptionReadabilityView::updateControls() {
    count_->setText(QString::number(selection_.size()) + QStringLiteral("개 선택"));
    toggleAll_->setText(selection_.size() == rows_.size() ? QStringLiteral("선택 해제") : QStringLiteral("전체 선택"));
    toggleAll_->setEnabled(!applying_);
    for (auto& [id, box] : boxes_) box->setEnabled(!applying_);
    for (auto& [id, message] : fitMessages_) message->setVisible(selection_.count(id) > 0);
    failureLabel_->setText(failure_ ? toQString(*failure_) : QString());
    failureLabel_->setVisible(failure_.has_value());
    progress_->setVisible(applying_);
    close_->setText(applying_ ? QStringLiteral("중단") : QStringLiteral("닫기"));
    fit_->setEnabled(!applying_ && !*store_->isBusy && canApply());
}

CaptionReadabilityNoticeView::CaptionReadabilityNoticeView(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("CaptionReadabilityNotice"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setFont(studioFont(11.5));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, orange());
    setPalette(colours);
    setToolTip(QStringLiteral("글자 크기는 화면 높이 1080 기준. 문장과 표시 시간은 직접 수정합니다."));
    hide();
}

// Wraps the style in a temporary clip with only duration and caption set, so a draft goes through
// the same evaluation as a timeline clip. A failed evaluation gives no report.
std::optional<CaptionReadabilityReport> CaptionReadabilityNoticeView::report(const CaptionStyle& style, double duration,
                                                                            int width, int height) {
    TimelineClip clip;
    clip.duration = duration;
    clip.caption = style;
    try {
        return CaptionReadabilityReport::evaluate(clip, width, height);
    } catch (const UserFacingError&) {
        return std::nullopt;
    }
}

void CaptionReadabilityNoticeView::show(const CaptionStyle& style, double duration, int width, int height) {
    const std::optional<CaptionReadabilityReport> found = report(style, duration, width, height);
    // A missing report and one without issues are treated alike: the label is emptied and hidden.
    const bool shows = found && !found->issues.empty();
    setText(shows ? toQString(found->summary()) : QString());
    setVisible(shows);
}

}  // namespace kavri
