/*
 * Wraps the timeline workspace and, while the project's workspace is motion, surrounds it with an
 * effect page: a shot header above, an editor with its transport under the content, and a clip
 * strip below. Store signals drive it: `followWorkspace` builds or takes down the page, then
 * `refresh` reads the current shot into `range_`, from which the header and transport are updated.
 * `transportRange_` is the shot the present transport was made for. The page's widgets exist while
 * the page is up, and their pointers are null otherwise, which the update methods test before
 * touching them.
 */
#include "EffectWorkspaceView.hpp"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "EffectClipStripView.hpp"
#include "EffectKeyframeEditor.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Motion/MotionQuickPanel.hpp"
#include "Views/Photo/PhotoBackdropView.hpp"
#include "Views/Timeline/TimelineWorkspaceView.hpp"

namespace kavri {

namespace {

constexpr double kHeaderFont = 12.5;
constexpr int kTransportHeight = 36;

QColor surfaceOf(const StudioStore& store) { return panelSurfaceColor(*store.photoBackdrop, false); }

QWidget* hairline(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    fillBackground(*line, StudioPalette::white(0.08));
    return line;
}

// Returns a pointer into the project's own clip list, or null when no clip has the id. Use it at
// once and don't keep it, since a change to the project may move or remove the clip.
const TimelineClip* clipWithID(const StudioProject& project, const Uuid& id) {
    for (const TimelineClip& clip : project.clips)
        if (clip.id == id) return &clip;
    return nullptr;
}

}  // namespace

// Limits the editor's height so that the content above keeps half of the offered height, but no
// more than 240. Offered 600, the content keeps 240 and the editor may take 360 less the divider;
// offered 400, it keeps 200. The lower limit is 180, but gives way when less is available: offered
// 300, the largest is 150 less the divider, the smallest equals it, and the height is fixed. It
// never goes below zero.
EffectWorkspaceView::EditorHeights EffectWorkspaceView::editorHeights(double offered, double requested) {
    EditorHeights h;
    h.largest = std::max(offered - kDividerHeight - std::min(offered * 0.5, 240.0), 0.0);
    h.smallest = std::min(h.largest, 180.0);
    h.shown = std::min(std::max(requested, h.smallest), h.largest);
    return h;
}

EffectWorkspaceView::EffectWorkspaceView(std::shared_ptr<StudioStore> store, QWidget* content, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), content_(content) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    editorStack_ = new QWidget(this);
    // The timeline view is handed this stack and decides its size, so the stack can change height
    // without this widget being resized. The event filter is what lets the hand-made layout
    // follow.
    editorStack_->installEventFilter(this);
    content_->setParent(editorStack_);
    timeline_ = new TimelineWorkspaceView(store_, editorStack_, this);
    column_->addWidget(timeline_, 1);

    auto changed = [this](const auto&) { refresh(); };
    // The page is matched to the workspace before refreshing, because `refresh` does nothing
    // without a page.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) {
        followWorkspace();
        refresh();
    }));
    connections_.push_back(store_->selectedClip.subscribe([this](const std::optional<Uuid>&) {
        // The selection follows the shot, except on the page of the whole timeline.
        if (showsEffectPage() && page_ != kTimelinePage) store_->syncEffectSelectionToWorkRange();
        refresh();
    }));
    connections_.push_back(store_->playheadTime.subscribe(changed));
    connections_.push_back(store_->shuttleRate.subscribe(changed));
    connections_.push_back(store_->effectLoopEnabled.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->showingHome.subscribe(changed));
    // The project may already be in the motion workspace, in which case no signal would come to
    // build the page.
    followWorkspace();
}

EffectWorkspaceView::~EffectWorkspaceView() {
    // The subscriptions go first: taking down the page writes `effectLoopEnabled`, which would
    // otherwise call back into a widget being destroyed.
    connections_.clear();
    if (showsEffectPage()) takeDownPage();
}

// Acts when the workspace and the page disagree, so the many project changes that leave the
// workspace alone neither rebuild the page nor lose its state.
void EffectWorkspaceView::followWorkspace() {
    const bool motion = store_->project->workspace == Workspace::motion;
    if (motion && !showsEffectPage()) buildPage();
    else if (!motion && showsEffectPage()) takeDownPage();
}

void EffectWorkspaceView::buildPage() {
    page_ = kStartEndPage;
    editorHeight_ = kDefaultEditorHeight;
    // Filled before anything reads it: the header and transport below are both set from `range_`.
    // As `refresh` may then see no change of shot, the loop boundaries are refreshed explicitly at
    // the end of this method.
    range_ = store_->currentEffectWorkRange();
    header_ = makeHeader();
    headerLine_ = hairline(this);
    column_->insertWidget(0, header_);
    column_->insertWidget(1, headerLine_);

    divider_ = new NativePanelDivider(editorStack_);
    editorArea_ = new QWidget(editorStack_);
    editorArea_->setAutoFillBackground(true);
    fillBackground(*editorArea_, surfaceOf(*store_));
    editorColumn_ = new QVBoxLayout(editorArea_);
    editorColumn_->setContentsMargins(0, 0, 0, 0);
    editorColumn_->setSpacing(0);
    // The transport, when there is a shot, stands above this line; the page's editor below it.
    editorColumn_->addWidget(hairline(editorArea_));

    stripLine_ = hairline(this);
    strip_ = new EffectClipStripView(store_, this);
    column_->addWidget(stripLine_);
    column_->addWidget(strip_);

    // A new page starts on the start/end editor, where the timeline is hidden; `setPage` shows it
    // again for the timeline page.
    timeline_->setShowTimeline(false);
    showPageEditor();
    refreshTransport();
    refreshHeader();
    layOutEditorStack();
    // As the page is shown: the selection joins the shot, and the loop follows it.
    store_->syncEffectSelectionToWorkRange();
    store_->editorTransport().refreshEffectBoundaries();
    refresh();
}

// Leaving the page stops the loop: paused, switched off, its boundaries gone.
void EffectWorkspaceView::takeDownPage() {
    EditorTransport& transport = store_->editorTransport();
    transport.pause();
    store_->effectLoopEnabled = false;
    transport.refreshEffectBoundaries();
    // The parts are hidden at once but deleted from the event loop, since this can run inside a
    // signal and a widget may still have a call in progress. Being hidden, they take no room in
    // the column meanwhile.
    for (QWidget* part : std::initializer_list<QWidget*>{header_, headerLine_, stripLine_, divider_, editorArea_, strip_}) {
        if (!part) continue;
        part->hide();
        part->deleteLater();
    }
    // Everything that pointed into the deleted widgets is cleared here, including children that
    // went with their parents. A new widget pointer added to the page needs the same treatment,
    // because the update methods take a non-null pointer as a live one.
    header_ = headerLine_ = stripLine_ = editorArea_ = nullptr;
    divider_ = nullptr;
    strip_ = nullptr;
    headerLayout_ = nullptr;
    navigator_ = nullptr;
    shotMenu_ = nullptr;
    previous_ = next_ = atPlayhead_ = nullptr;
    pagePicker_ = nullptr;
    editorColumn_ = nullptr;
    transport_ = nullptr;
    transportRange_.reset();
    play_ = nullptr;
    loop_ = nullptr;
    time_ = nullptr;
    slider_ = nullptr;
    pageEditor_ = nullptr;
    // Without this, the next page would take its start/end editor as already present and leave the
    // editor column empty.
    pageEditorKind_.clear();
    keyframeSlot_ = nullptr;
    if (timeline_) timeline_->setShowTimeline(true);
    layOutEditorStack();
}

void EffectWorkspaceView::setPage(const QString& page) {
    if (page == page_ || !showsEffectPage()) return;
    // Stored before the picker is touched: changing its index emits `currentTextChanged`, which
    // calls `setPage` again, and that inner call returns because the page already matches. This
    // keeps the picker right when the change came from elsewhere, such as the quick panel's
    // callback.
    page_ = page;
    if (pagePicker_) {
        const int index = pagePicker_->findText(page);
        if (index >= 0 && pagePicker_->currentIndex() != index) pagePicker_->setCurrentIndex(index);
    }
    timeline_->setShowTimeline(page_ == kTimelinePage);
    showPageEditor();
    layOutEditorStack();
    // While the timeline page is up, the selection is free to leave the shot, so it is brought
    // back when another page is entered.
    if (page_ != kTimelinePage) store_->syncEffectSelectionToWorkRange();
}

QWidget* EffectWorkspaceView::makeHeader() {
    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    fillBackground(*header, surfaceOf(*store_));
    header->setFont(studioFont(kHeaderFont));
    headerLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, header);
    headerLayout_->setContentsMargins(10, 6, 10, 6);
    headerLayout_->setSpacing(8);

    navigator_ = new QWidget(header);
    auto* row = new QHBoxLayout(navigator_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(navigator_);
    QIcon stack = symbolIcon("square.stack.3d.up");
    // The shot icon in the accent colour: the symbol's shape filled with it.
    QPixmap shape = stack.pixmap(16, 16);
    // The copy takes the symbol's device pixel ratio so that both draw at the same logical size on
    // a high-density screen. SourceIn then keeps the accent colour just where the symbol has
    // opacity. The inner block ends the painter before the label takes the pixmap.
    QPixmap tinted(shape.size());
    tinted.setDevicePixelRatio(shape.devicePixelRatio());
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawPixmap(0, 0, shape);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), StudioPalette::accent());
    }
    icon->setPixmap(tinted);
    row->addWidget(icon);

    shotMenu_ = new QToolButton(navigator_);
    shotMenu_->setAutoRaise(true);
    shotMenu_->setPopupMode(QToolButton::InstantPopup);
    shotMenu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    shotMenu_->setAccessibleName(QStringLiteral("Effect 작업 샷"));
    shotMenu_->setMinimumWidth(60);
    shotMenu_->setMaximumWidth(200);
    shotMenu_->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 0 4px; } "
                                            "QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(shotMenu_);
    shotMenu_->setMenu(menu);
    // The items list the shots as they are when the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (const TimelineClip& shot : store_->effectShots()) {
            // Tracks count from zero but are shown from one, so a clip on track 0 is listed as "V1
            // · name".
            const QString text = QStringLiteral("V") + QString::asprintf("%lld", static_cast<long long>(shot.track + 1)) +
                                 QStringLiteral(" · ") + toQString(std::string(shot.name));
            // The action keeps its own copy of the id, so choosing it does not depend on the
            // listed clip still being there.
            const Uuid id = shot.id;
            menu->addAction(text, this, [this, id] { store_->selectEffectShot(id); });
        }
    });
    row->addWidget(shotMenu_);

    previous_ = new StudioToolbarButton("chevron.left", QStringLiteral("이전 Effect 샷"), QStringLiteral("이전 샷"), navigator_);
    next_ = new StudioToolbarButton("chevron.right", QStringLiteral("다음 Effect 샷"), QStringLiteral("다음 샷"), navigator_);
    atPlayhead_ = new StudioToolbarButton("scope", QStringLiteral("재생헤드의 샷 선택"), QStringLiteral("재생헤드의 샷 선택"), navigator_);
    connect(previous_, &QToolButton::clicked, this, [this] { store_->stepEffectShot(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { store_->stepEffectShot(+1); });
    connect(atPlayhead_, &QToolButton::clicked, this, [this] { store_->selectEffectShotAtPlayhead(); });
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(atPlayhead_);
    headerLayout_->addWidget(navigator_);
    headerLayout_->addStretch(1);

    pagePicker_ = new QComboBox(header);
    pagePicker_->addItems({kStartEndPage, kKeyframePage, kTimelinePage});
    pagePicker_->setAccessibleName(QStringLiteral("Effect 편집 영역"));
    pagePicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Set before the signal is connected, so filling the picker does not run `setPage` in the
    // middle of building the page.
    pagePicker_->setCurrentText(page_);
    connect(pagePicker_, &QComboBox::currentTextChanged, this, [this](const QString& text) { setPage(text); });
    headerLayout_->addWidget(pagePicker_);
    return header;
}

// Wide: navigator, spacer and picker in one row; narrow: the navigator above the picker, which
// keeps to the right.
void EffectWorkspaceView::arrangeHeader() {
    if (!headerLayout_) return;
    const int needed = navigator_->sizeHint().width() + 4 + pagePicker_->sizeHint().width() + 20 + 2 * headerLayout_->spacing();
    const bool narrow = width() < needed;
    // Nothing is done when the arrangement already fits. The direction is checked as well as
    // `narrow_` because a rebuilt header starts out left to right, while `narrow_` may still be
    // true from the page before.
    if (narrow == narrow_ && headerLayout_->direction() == (narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight)) return;
    narrow_ = narrow;
    headerLayout_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    headerLayout_->setSpacing(narrow ? 5 : 8);
    headerLayout_->setAlignment(navigator_, narrow ? Qt::AlignLeft : Qt::Alignment());
    headerLayout_->setAlignment(pagePicker_, narrow ? Qt::AlignRight : Qt::Alignment());
}

QWidget* EffectWorkspaceView::makeTransport(const EffectWorkRange& range) {
    auto* bar = new QWidget(editorArea_);
    bar->setFixedHeight(kTransportHeight);
    bar->setFont(studioFont(kHeaderFont));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    // The range and session are kept with the bar, so its buttons and slider can tell which shot
    // they were made for; `refreshTransport` replaces the bar when the shot differs.
    transportRange_ = range;
    transportSession_ = store_->session;

    auto* toStart = new StudioToolbarButton("backward.end", QStringLiteral("샷 처음으로"), QStringLiteral("샷 처음으로"), bar);
    connect(toStart, &QToolButton::clicked, this, [this] {
        if (transportRange_) seekInShot(transportRange_->start);
    });
    play_ = new StudioToolbarButton("play.fill", QStringLiteral("샷 재생 또는 정지"), QStringLiteral("샷 재생 또는 정지"), bar);
    connect(play_, &QToolButton::clicked, this, [this] { store_->editorTransport().togglePlayback(); });
    loop_ = new StudioToolbarButton("repeat", QStringLiteral("샷 반복 재생"), QStringLiteral("선택 샷 구간 반복"), bar);
    loop_->setCheckable(true);
    // Writes to the store when the button really differs from it, then refreshes, so the button
    // ends up showing what the store holds rather than what was clicked.
    connect(loop_, &QToolButton::toggled, this, [this](bool on) {
        if (on != *store_->effectLoopEnabled) store_->setEffectLoopEnabled(on);
        refreshTransport();
    });
    time_ = new QLabel(bar);
    time_->setFont(studioFont(kHeaderFont));
    time_->setFixedWidth(104);
    time_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = time_->palette();
    palette.setColor(QPalette::WindowText, StudioPalette::primaryText());
    time_->setPalette(palette);
    // The slider counts seconds from the shot's start and ends at the start of its last frame: a
    // shot from 12 whose last frame starts at 15.96 gives 0 to 3.96. The tiny minimum keeps the
    // range from being empty when the last frame starts where the shot does.
    slider_ = new ContinuousSlider(0, std::max(range.lastFrameStart() - range.start, 0.000001), bar);
    slider_->setAccessibleName(QStringLiteral("샷 내부 시간"));
    slider_->onValue = [this](double v) {
        // A move made for one shot of one session is dropped once either has changed.
        if (*store_->isBusy || store_->session != transportSession_) return;
        std::optional<EffectWorkRange> now = store_->currentEffectWorkRange();
        if (!now || !transportRange_ || *now != *transportRange_) return;
        seekInShot(transportRange_->time(v));
    };
    auto* toEnd = new StudioToolbarButton("forward.end", QStringLiteral("샷 마지막 프레임으로"), QStringLiteral("샷 마지막 프레임으로"), bar);
    connect(toEnd, &QToolButton::clicked, this, [this] {
        if (transportRange_) seekInShot(transportRange_->lastFrameStart());
    });
    row->addWidget(toStart);
    row->addWidget(play_);
    row->addWidget(loop_);
    row->addWidget(time_);
    row->addWidget(slider_, 1);
    row->addWidget(toEnd);
    return bar;
}

// The start and end buttons and the slider all seek through here, so they share the same options.
void EffectWorkspaceView::seekInShot(double time) { store_->editorTransport().seek(time, true, 0, true, std::nullopt); }

void EffectWorkspaceView::showPageEditor() {
    if (!editorColumn_) return;
    const QString kind = page_ == kStartEndPage ? kStartEndPage : kKeyframePage;
    // The timeline page needs no editor but keeps the one already built, which `layOutEditorStack`
    // hides. Going from start/end to the timeline and back therefore returns to the same panel,
    // while going to the keyframe page replaces it.
    if (page_ == kTimelinePage || kind == pageEditorKind_) return;
    if (pageEditor_) {
        pageEditor_->hide();
        // Deferred because the quick panel's own callback can lead here through `setPage`;
        // deleting it directly would destroy the panel while its code is still running.
        pageEditor_->deleteLater();
        pageEditor_ = nullptr;
        keyframeSlot_ = nullptr;
    }
    pageEditorKind_ = kind;
    if (kind == kStartEndPage) {
        pageEditor_ = new MotionQuickPanel(store_, [this] { setPage(kKeyframePage); }, editorArea_);
    } else {
        auto* scroll = new QScrollArea(editorArea_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->viewport()->setAutoFillBackground(false);
        keyframeSlot_ = makeKeyframeEditor(scroll);
        // The scroll area takes ownership of the slot, which is why `keyframeSlot_` is cleared
        // together with `pageEditor_` when the editor is replaced.
        scroll->setWidget(keyframeSlot_);
        pageEditor_ = scroll;
    }
    editorColumn_->addWidget(pageEditor_, 1);
    pageEditor_->show();
}

// The keyframe page's scroll view holds the numeric keyframe editor of the current shot.
QWidget* EffectWorkspaceView::makeKeyframeEditor(QWidget* parent) {
    auto* slot = new QWidget(parent);
    slot->setObjectName(QStringLiteral("effectKeyframeEditorSlot"));
    slot->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(slot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new EffectKeyframeEditor(store_, slot));
    column->addStretch(1);
    return slot;
}

void EffectWorkspaceView::refresh() {
    if (!showsEffectPage()) return;
    std::optional<EffectWorkRange> range = store_->currentEffectWorkRange();
    // This runs on each playhead change too, so the boundaries are refreshed just when the shot
    // itself has changed. `range_` is updated first because both calls below read it.
    if (range != range_) {
        range_ = range;
        store_->editorTransport().refreshEffectBoundaries();
    }
    refreshHeader();
    refreshTransport();
}

void EffectWorkspaceView::refreshHeader() {
    if (!header_) return;
    const StudioProject& project = *store_->project;
    const bool busy = *store_->isBusy;
    header_->setEnabled(!busy);
    const TimelineClip* clip = range_ ? clipWithID(project, range_->clipID) : nullptr;
    const QString name = clip ? toQString(std::string(clip->name)) : QStringLiteral("샷 선택");
    const QFontMetrics metrics(shotMenu_->font());
    // The text is cut at 192: the button's maximum width of 200 less its padding of 4 on either
    // side. The tooltip keeps the full name.
    shotMenu_->setText(metrics.elidedText(name, Qt::ElideRight, 200 - 8));
    shotMenu_->setToolTip(name);
    shotMenu_->setEnabled(!busy && !store_->effectShots().empty());
    previous_->setEnabled(canStepShot(-1));
    next_->setEnabled(canStepShot(+1));
    arrangeHeader();
}

// Whether a shot exists `offset` places from the current one. With three shots and the first one
// current, -1 leads to place -1 and is refused, while +1 leads to 1 and is allowed; from the last,
// +1 leads to 3 and is refused. The sum is signed so that stepping back from 0 does not wrap
// around. Without a current shot, or if it is not in the list, the answer is false.
bool EffectWorkspaceView::canStepShot(int offset) const {
    if (*store_->isBusy) return false;
    std::optional<EffectWorkRange> range = store_->currentEffectWorkRange();
    if (!range) return false;
    const std::vector<TimelineClip> shots = store_->effectShots();
    for (std::size_t i = 0; i < shots.size(); ++i)
        if (shots[i].id == range->clipID) {
            const long long target = static_cast<long long>(i) + offset;
            return target >= 0 && target < static_cast<long long>(shots.size());
        }
    return false;
}

void EffectWorkspaceView::refreshTransport() {
    if (!editorArea_) return;
    // The transport belongs to one shot: a new shot gets a new one, no shot none.
    if (transport_ && (!range_ || range_ != transportRange_)) {
        transport_->hide();
        transport_->deleteLater();
        transport_ = nullptr;
        transportRange_.reset();
        play_ = nullptr;
        loop_ = nullptr;
        time_ = nullptr;
        slider_ = nullptr;
    }
    // Place 0 puts the bar above the hairline and the page's editor, whichever of them was added
    // first.
    if (!transport_ && range_) {
        transport_ = makeTransport(*range_);
        editorColumn_->insertWidget(0, transport_);
        transport_->show();
    }
    if (!transport_) return;
    const EffectWorkRange& r = *transportRange_;
    transport_->setEnabled(!*store_->isBusy);
    const double t = *store_->playheadTime;
    // The playhead may stand outside the shot, so it is held to the shot before being made local.
    // For a shot from 12 whose last frame starts at 15.96, a playhead at 10 gives 0 and one at 20
    // gives 3.96. A time that is not finite gives 0.
    const double local = std::isfinite(t) ? std::min(std::max(t, r.start), r.lastFrameStart()) - r.start : 0;
    const bool playing = *store_->shuttleRate != 0;
    play_->setIcon(symbolIcon(playing ? "pause.fill" : "play.fill"));
    {
        // Blocked because `setChecked` would emit `toggled`, whose handler calls this method
        // again.
        const QSignalBlocker quiet(loop_);
        loop_->setChecked(*store_->effectLoopEnabled);
    }
    // The total runs to the shot's end, not to its last frame, so at the last frame a four-second
    // shot can read "3.96 / 4.00 s".
    time_->setText(QString::asprintf("%.2f / %.2f s", local, r.end - r.start));
    // During a drag the slider is left alone, so that playhead updates don't pull the handle away
    // from the pointer.
    if (!slider_->isDragActive()) slider_->setValue(local);
}

// Places the content, divider and editor by hand, since the stack has no layout of its own.
// Without an editor, on the timeline page or outside the effect page, the content fills the whole
// stack.
void EffectWorkspaceView::layOutEditorStack() {
    if (!content_) return;
    const int W = editorStack_->width();
    const double H = editorStack_->height();
    const bool editor = showsEffectPage() && page_ != kTimelinePage;
    if (divider_) divider_->setVisible(editor);
    if (editorArea_) editorArea_->setVisible(editor);
    if (!editor) {
        content_->setGeometry(0, 0, W, static_cast<int>(H));
        return;
    }
    // `editorHeight_` keeps the height that was asked for and is not overwritten by the limited
    // one, so an editor squeezed by a small window grows back when there is room again.
    const EditorHeights h = editorHeights(H, editorHeight_);
    const int editorTop = static_cast<int>(std::lround(H - h.shown));
    const int dividerTop = static_cast<int>(std::lround(H - h.shown - kDividerHeight));
    // The divider's top is negative when the stack is shorter than the divider, as before the
    // first real layout; it is then held at 0 and the content gets no height.
    content_->setGeometry(0, 0, W, std::max(dividerTop, 0));
    divider_->setGeometry(0, std::max(dividerTop, 0), W, static_cast<int>(kDividerHeight));
    editorArea_->setGeometry(0, editorTop, W, static_cast<int>(std::lround(h.shown)));
    divider_->configure({NativePanelDivider::Axis::height, h.shown, h.smallest, h.largest, 1.0, kDefaultEditorHeight,
                         QStringLiteral("모션 편집 영역 높이 조절"), [this](double value) {
                             editorHeight_ = value;
                             // Laid out after the divider's own call has returned: it reconfigures the divider.
                             QMetaObject::invokeMethod(this, [this] { layOutEditorStack(); }, Qt::QueuedConnection);
                         }});
}

void EffectWorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The header is the one part arranged from this widget's own width; the editor stack is
    // handled in `eventFilter`.
    arrangeHeader();
}

bool EffectWorkspaceView::eventFilter(QObject* watched, QEvent* event) {
    // The resize is observed and not consumed: the event still goes on to the stack through the
    // base class's answer.
    if (watched == editorStack_ && event->type() == QEvent::Resize) layOutEditorStack();
    return QWidget::eventFilter(watched, event);
}

}  // namespace kavri
