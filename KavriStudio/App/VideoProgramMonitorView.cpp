/*
 * Builds the program monitor: a header, a canvas with a stack of picture layers, a transport row
 * and a placeholder for an empty timeline. Store signals call refresh methods that read the store
 * again and set the widgets from it. The picture's rectangle follows from the view scale and the
 * canvas size, and layoutPicture() puts the layers on it. The scale lives in UserDefaults, and a
 * shared signal tells the monitors to read it again. Menus and buttons write to the store or that
 * setting, and the view then updates through the same signals.
 */
#include "App/VideoProgramMonitorView.hpp"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "App/VideoMonitorTransformOverlay.hpp"
#include "App/VideoPreviewCoverView.hpp"
#include "Views/Color/ColorSamplingStripView.hpp"
#include "Views/Effects/TitleTypeOverlay.hpp"
#include "Views/Masks/VideoMaskCanvasOverlay.hpp"
#include "Platform/Interface/NativePlayerView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/AVTransportPlayer.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/MonitorZoomRequest.hpp"
#include "Store/StudioStore.hpp"
#include "Store/TimelinePreviewScheduler.hpp"
#include "Views/Timeline/SequenceCanvasBoundaryOverlay.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "Timeline/TimelineTimecode.hpp"

namespace kavri {

namespace {

// Monitor views follow one stored choice; a change in one reaches the others through this.
Signal<>& scaleChanges() {
    // Built on first use and tied to no monitor, so the static chooseScale() can emit it as well.
    static Signal<> changes;
    return changes;
}

MonitorViewScale shownScale() {
    // A stored text that names no scale shows as fit.
    return monitorViewScale(storedMonitorViewScale(UserDefaults::standard())).value_or(MonitorViewScale::fit);
}

// The canvas draws the monitor's ground; the player view sits on the picture's rectangle.
class MonitorCanvas : public QWidget {
public:
    using QWidget::QWidget;
    // Set by the monitor after construction; it is empty until then, hence the test in
    // resizeEvent().
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), StudioPalette::grey(0.058));
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The picture follows the canvas's size, not the monitor's: a header that wraps or a row
        // that appears changes the canvas while the monitor keeps its size.
        if (resized) resized();
    }
};

}  // namespace

// Children of canvas_ stack in the order they are created, later ones on top, until a raise()
// changes it. The subscriptions come after the widgets, since their handlers use nearly all of
// them, and the calls at the end fill the view from the store's current state.
VideoProgramMonitorView::VideoProgramMonitorView(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    fillBackground(*this, StudioPalette::grey(0.058));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(6);
    buildHeader();
    column->addWidget(header_);
    samplingStrip_ = new ColorSamplingStripView(store_, this);
    column->addWidget(samplingStrip_);

    auto* canvas = new MonitorCanvas(this);
    canvas->resized = [this] { layoutPicture(); };
    canvas_ = canvas;
    // The canvas and the placeholder both have stretch 1. showProgramArea() shows one or the
    // other, so the visible one takes the free height.
    column->addWidget(canvas_, 1);
    player_ = new NativePlayerView(canvas_);
    // HLG and PQ frames are tone-mapped for the SDR display as an SDR timeline maps HDR sources.
    player_->setDisplayConversion(videoengine::standardRangeDisplayFrame);
    // A transport player of another type gives null here, and the view is then left without a
    // player.
    if (auto* transport = dynamic_cast<AVTransportPlayer*>(store_->services().transportPlayer.get()))
        player_->setPlayer(transport->player());
    cover_ = new VideoPreviewCoverView(canvas_);  // above the player, beneath the overlays
    cover_->hide();
    boundary_ = new SequenceCanvasBoundaryOverlay(canvas_);
    overlay_ = new VideoMonitorTransformOverlay(store_, canvas_);
    masks_ = new VideoMaskCanvasOverlay(store_, canvas_);
    offline_ = studioLabel(QString(), 13, QFont::Medium, StudioPalette::primaryText(), canvas_);
    offline_->setAlignment(Qt::AlignCenter);
    offline_->setWordWrap(true);
    // The notice lies over the middle of the picture, so presses have to pass through it to the
    // overlays beneath.
    offline_->setAttribute(Qt::WA_TransparentForMouseEvents);
    offline_->setStyleSheet(QStringLiteral("QLabel { background: rgba(20,20,20,0.88); border: 1px solid rgba(255,159,10,0.7);"
                                           " border-radius: 6px; padding: 10px 14px; }"));
    offline_->hide();
    titles_ = new TitleTypeOverlay(store_, canvas_);
    titles_->hide();

    caption_ = studioLabel(QString(), 11.5, QFont::Normal, StudioPalette::mutedText(), this);
    caption_->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption_);
    buildTransportRow();
    column->addWidget(transport_);
    buildPlaceholder();
    column->addWidget(placeholder_, 1);

    auto refreshCaption = [this] { caption_->setText(caption()); };
    // showProgramArea() comes before checkFiles() and layoutPicture(): the offline notice and the
    // cover test whether the canvas or the player is visible, and that depends on what it sets.
    connections_.push_back(store_->project.subscribe([this, refreshCaption](const StudioProject&) {
        refreshHeader();
        showProgramArea();
        checkFiles();
        layoutPicture();
        refreshCaption();
        refreshTransport();
    }));
    // No file checks here: this runs at each playhead change, so refreshOffline() works from the
    // set that checkFiles() gathered earlier.
    connections_.push_back(store_->playheadTime.subscribe([this, refreshCaption](double) {
        refreshCaption();
        refreshTransport();
        refreshCover();
        refreshOffline();
    }));
    // The rate decides both the play symbol and whether the paused frame may cover the player.
    connections_.push_back(store_->shuttleRate.subscribe([this](double) {
        refreshTransport();
        refreshCover();
    }));
    connections_.push_back(store_->isRendering.subscribe([this](bool) { showProgramArea(); }));
    connections_.push_back(
        store_->offlinePreviewClips.subscribe([this](const std::vector<videoengine::OfflineClip>&) { checkFiles(); }));
    connections_.push_back(store_->selectedClip.subscribe([this](const std::optional<Uuid>&) { refreshHeader(); }));
    connections_.push_back(store_->compareOriginal.subscribe([this](bool) { refreshHeader(); }));
    connections_.push_back(store_->timelineTool.subscribe([this](TimelineTool) { refreshTitleOverlay(); }));
    // Null when the scheduler is of another type; showsCover() then answers false and the cover
    // stays hidden.
    preview_ = dynamic_cast<TimelinePreviewScheduler*>(store_->services().videoPreviewScheduler.get());
    if (preview_) {
        connections_.push_back(preview_->pausedPreviewFrame.subscribe(
            [this](const std::optional<videoengine::PausedVideoFrame>&) { refreshCover(); }));
    }
    // The title spells out the scale, so its text changes together with the picture's rectangle.
    connections_.push_back(scaleChanges().subscribe([this] {
        title_->refresh();
        layoutPicture();
    }));
    refreshCaption();
    refreshHeader();
    showProgramArea();
    checkFiles();
    refreshTransport();
    refreshCover();
}

// Unsubscribes while the members still exist, so a signal sent during teardown cannot call a
// refresh on a half-destroyed view.
VideoProgramMonitorView::~VideoProgramMonitorView() { connections_.clear(); }

// The title control, then the view toggles: one row while both fit, else two.
void VideoProgramMonitorView::buildHeader() {
    header_ = new QWidget(this);
    headerGrid_ = new QGridLayout(header_);
    headerGrid_->setContentsMargins(0, 0, 0, 0);
    headerGrid_->setHorizontalSpacing(8);
    headerGrid_->setVerticalSpacing(3);
    title_ = new MonitorTitleControl(store_, header_);
    toggles_ = new QWidget(header_);
    toggles_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // never compressed
    auto* row = new QHBoxLayout(toggles_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    compare_ = new StudioActionButton(QStringLiteral("원본 비교"), toggles_);
    compare_->setCheckable(true);
    maskEditing_ = new StudioActionButton(QStringLiteral("마스크"), toggles_);
    effectControls_ = new StudioActionButton(QStringLiteral("컨트롤"), toggles_);
    for (QPushButton* button : {compare_, maskEditing_, effectControls_}) row->addWidget(button);
    // clicked comes from the user's press and not from setChecked(), so refreshHeader() can set
    // the button without writing back to the store.
    connect(compare_, &QPushButton::clicked, this, [this](bool on) { store_->compareOriginal = on; });
    connect(maskEditing_, &QPushButton::clicked, this, [this] {
        store_->normalizeVideoMaskSelection();
        store_->canvasNavigationTool = CanvasNavigationTool::edit;
        store_->liquifyEnabled = false;
        store_->retouchEnabled = false;
        store_->pickingRetouchSource = false;
    });
    connect(effectControls_, &QPushButton::clicked, this, [this] { store_->showCreativePanel(CreativePanelKind::effects); });
    arrangeHeader(false);
}

void VideoProgramMonitorView::arrangeHeader(bool twoRows) {
    // The early return needs a filled grid. On the first call, from buildHeader(), count() is 0
    // and the items are placed whatever the flag holds; later calls do nothing until the mode
    // flips.
    if (headerGrid_->count() > 0 && twoRows == headerTwoRows_) return;
    headerTwoRows_ = twoRows;
    // removeWidget() only takes the items out of the grid. The widgets keep their parent and go
    // into their new cells below.
    headerGrid_->removeWidget(title_);
    headerGrid_->removeWidget(toggles_);
    headerGrid_->setColumnStretch(0, twoRows ? 1 : 0);
    headerGrid_->setColumnStretch(1, twoRows ? 0 : 1);
    // Column 1 holds no widget. In one row it takes the spare width and keeps at least 5 pixels
    // between title and toggles; in two rows it gives way and column 0 stretches.
    headerGrid_->setColumnMinimumWidth(1, twoRows ? 0 : 5);
    headerGrid_->addWidget(title_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (twoRows) headerGrid_->addWidget(toggles_, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    else headerGrid_->addWidget(toggles_, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
}

QPushButton* VideoProgramMonitorView::compareButton() const { return compare_; }
QPushButton* VideoProgramMonitorView::maskEditingButton() const { return maskEditing_; }
QPushButton* VideoProgramMonitorView::effectControlsButton() const { return effectControls_; }

int VideoProgramMonitorView::oneRowHeaderWidth() const {
    const QMargins margins = layout()->contentsMargins();
    // Mirrors the one-row grid: spacing 8, the empty column's minimum 5, spacing 8. With side
    // margins of 16, a title of 180 and toggles of 200 need 16 + 180 + 21 + 200 + 16 = 433, so a
    // width of 432 wraps and 433 does not. These figures must change together with those in
    // buildHeader() and arrangeHeader().
    return margins.left() + title_->sizeHint().width() + 8 + 5 + 8 + toggles_->sizeHint().width() + margins.right();
}

void VideoProgramMonitorView::resizeEvent(QResizeEvent* event) {
    // width() is already the new one here. Wrapping takes height from the canvas, whose own resize
    // then lays out the picture again.
    arrangeHeader(width() < oneRowHeaderWidth());
    QWidget::resizeEvent(event);
}

// The toggles stand in the video and motion workspaces; "마스크" and "컨트롤" need a picture clip.
void VideoProgramMonitorView::refreshHeader() {
    const StudioProject& project = *store_->project;
    toggles_->setVisible(editsVideo(project.workspace));
    compare_->setChecked(*store_->compareOriginal);
    const TimelineClip* clip = store_->selectedTimelineClip();
    // The null test comes first: without a selection there is no clip to ask about, and both
    // buttons are disabled.
    const bool pictureClip = clip && project.mediaRole(*clip) != TimelineMediaRole::audio;
    maskEditing_->setEnabled(pictureClip);
    effectControls_->setEnabled(pictureClip);
}

// The keys named in the help texts are the editor's shortcuts; the row binds none itself.
void VideoProgramMonitorView::buildTransportRow() {
    transport_ = new QWidget(this);
    auto* row = new QHBoxLayout(transport_);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(10);
    previousFrame_ = new StudioToolbarButton("backward.frame", QStringLiteral("이전 프레임"), QStringLiteral("이전 프레임 · ←"), transport_);
    playPause_ = new StudioToolbarButton("play.fill", QStringLiteral("재생/일시 정지"), QStringLiteral("재생/일시 정지 · Space"), transport_);
    nextFrame_ = new StudioToolbarButton("forward.frame", QStringLiteral("다음 프레임"), QStringLiteral("다음 프레임 · →"), transport_);
    time_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), transport_);
    // Digits of the font are not all one width: a fixed width keeps the buttons from shifting.
    time_->setMinimumWidth(QFontMetrics(time_->font()).horizontalAdvance(QStringLiteral("0000.00 / 0000.00 s")));
    row->addStretch(1);
    // The casts give the braced list one element type, which could not be deduced from button and
    // label pointers mixed.
    for (QWidget* item : {static_cast<QWidget*>(previousFrame_), static_cast<QWidget*>(playPause_),
                          static_cast<QWidget*>(nextFrame_), static_cast<QWidget*>(time_)})
        row->addWidget(item);
    row->addStretch(1);
    connect(previousFrame_, &QToolButton::clicked, this, [this] { store_->editorTransport().stepFrames(-1); });
    connect(playPause_, &QToolButton::clicked, this, [this] { store_->editorTransport().togglePlayback(); });
    connect(nextFrame_, &QToolButton::clicked, this, [this] { store_->editorTransport().stepFrames(+1); });
}

void VideoProgramMonitorView::buildPlaceholder() {
    placeholder_ = new QWidget(this);
    auto* centre = new QVBoxLayout(placeholder_);
    centre->setContentsMargins(0, 0, 0, 0);
    importPrompt_ = new QWidget(placeholder_);
    auto* prompt = new QVBoxLayout(importPrompt_);
    prompt->setContentsMargins(0, 0, 0, 0);
    prompt->setSpacing(16);
    QLabel* title = studioLabel(QStringLiteral("미디어 가져오기"), 15.5, QFont::Medium, StudioPalette::primaryText(), importPrompt_);
    title->setAlignment(Qt::AlignCenter);
    prompt->addWidget(title);
    import_ = new StudioActionButton(QStringLiteral("가져오기…"), importPrompt_);
    prompt->addWidget(import_, 0, Qt::AlignHCenter);
    connect(import_, &QPushButton::clicked, this, [this] { store_->chooseAndImportMedia(std::nullopt); });
    auto* spinner = new QProgressBar(placeholder_);
    // A range from 0 to 0 turns the bar into Qt's busy indicator, which shows activity without a
    // figure.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 6);
    spinner->setAccessibleName(QStringLiteral("타임라인 준비 중"));
    rendering_ = spinner;
    centre->addStretch(1);
    centre->addWidget(importPrompt_, 0, Qt::AlignHCenter);
    centre->addWidget(rendering_, 0, Qt::AlignHCenter);
    centre->addStretch(1);
}

// Workspace, clip list and rendering flag decide which parts show. In a video workspace without
// clips the placeholder replaces canvas and transport row, and holds either the import prompt or
// the busy bar, never both. In other workspaces the canvas stays, with the caption in place of the
// transport row, even when there are no clips.
void VideoProgramMonitorView::showProgramArea() {
    const StudioProject& project = *store_->project;
    const bool video = editsVideo(project.workspace);
    const bool empty = video && project.clips.empty();
    canvas_->setVisible(!empty);
    transport_->setVisible(video && !empty);
    caption_->setVisible(!video);
    placeholder_->setVisible(empty);
    importPrompt_->setVisible(empty && !*store_->isRendering);
    rendering_->setVisible(empty && *store_->isRendering);
}

const char* VideoProgramMonitorView::playPauseSymbol() const {
    // Only a rate of exactly 0 counts as stopped; any other rate, negative ones included, shows
    // the pause symbol.
    return *store_->shuttleRate == 0 ? "play.fill" : "pause.fill";
}

QString VideoProgramMonitorView::timeText() const {
    // At 3.456 of 12 seconds this reads "3.46 / 12.00 s". The label's minimum width has room for
    // four digits before each point.
    return QString::asprintf("%.2f / %.2f s", *store_->playheadTime, store_->project->timelineDuration());
}

void VideoProgramMonitorView::refreshTransport() {
    playPause_->setIcon(symbolIcon(playPauseSymbol()));
    time_->setText(timeText());
}

// Hidden rows do not count in a layout's minimum, so the result changes when showProgramArea()
// switches the caption, transport row or placeholder.
int VideoProgramMonitorView::chromeHeight() const {
    // The canvas asks for nothing of its own, so the column's minimum is what surrounds it.
    return layout() ? layout()->minimumSize().height() : 0;
}

Rect VideoProgramMonitorView::pictureRect() const {
    const StudioProject& project = *store_->project;
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return kavri::pictureRect(shownScale(), static_cast<double>(project.canvasWidth), static_cast<double>(project.canvasHeight),
                              canvas_->width(), canvas_->height());
}

Rect VideoProgramMonitorView::visibleRect() const {
    return visiblePictureRect(pictureRect(), canvas_->width(), canvas_->height());
}

void VideoProgramMonitorView::layoutPicture() {
    Rect r = pictureRect();
    // Rounds outwards to whole pixels so that no edge of the picture is cut: x 10.4 with width
    // 100.2 spans 10.4 to 110.6 and becomes 10 to 111, 101 pixels wide.
    const QRect picture = QRectF(r.x, r.y, r.width, r.height).toAlignedRect();
    const bool shown = r.width > 0 && r.height > 0;
    player_->setGeometry(picture);
    player_->setVisible(shown);
    cover_->setGeometry(picture);
    // Has to follow the player's setVisible(), because showsCover() asks whether the player is
    // visible.
    refreshCover();
    overlay_->setGeometry(picture);
    overlay_->setVisible(shown);
    // A picture larger than the canvas makes the overlay reach past it; the part on view alone
    // takes presses.
    const Rect v = visibleRect();
    overlay_->setInteractiveRect(QRectF(v.x, v.y, v.width, v.height));
    masks_->setGeometry(picture);
    masks_->setVisible(shown);
    // The order of raises sets the final stack: masks here, then the titles in
    // refreshTitleOverlay() if they are shown, then the offline notice in refreshOffline(), which
    // ends on top.
    masks_->raise();
    titles_->setGeometry(picture);
    refreshTitleOverlay();
    const StudioProject& project = *store_->project;
    // Unlike the picture layers, the boundary spans the whole canvas and is given the project's
    // canvas size to work with.
    boundary_->setGeometry(canvas_->rect());
    boundary_->setCanvas(static_cast<double>(project.canvasWidth), static_cast<double>(project.canvasHeight));
    boundary_->setVisible(usesTimeline(project.workspace) && !project.clips.empty());
    boundary_->update();
    refreshOffline();
}

void VideoProgramMonitorView::checkFiles() {
    missingFiles_.clear();
    const StudioProject& project = *store_->project;
    std::set<Uuid> looked;  // each asset's file once, however many clips show it
    for (const TimelineClip& clip : project.clips) {
        // The order of the tests matters: a skipped adjustment layer or caption does not mark its
        // asset as looked at, so a later clip with the same asset is still checked.
        // insert().second is false for an asset already met.
        if (clip.isAdjustmentLayer.value_or(false) || clip.caption || !looked.insert(clip.assetID).second) continue;
        const MediaAsset* asset = project.asset(clip.assetID);
        std::error_code ignored;
        // The error_code form reports a failed lookup as false instead of throwing, so an
        // unreadable path counts as missing, as does a directory. A clip whose asset is not in the
        // project adds nothing.
        if (asset && !std::filesystem::is_regular_file(std::filesystem::path(asset->path), ignored)) missingFiles_.insert(asset->id);
    }
    refreshOffline();
}

void VideoProgramMonitorView::refreshOffline() {
    if (!offline_) return;
    const StudioProject& project = *store_->project;
    const double t = *store_->playheadTime;
    // The preview's reason for a clip it left out; before it has one, a missing file's message.
    const std::vector<videoengine::OfflineClip>& leftOut = *store_->offlinePreviewClips;
    const auto reason = [&](const TimelineClip& clip) -> std::optional<std::string> {
        const auto found = std::ranges::find(leftOut, clip.id, &videoengine::OfflineClip::clipID);
        if (found != leftOut.end()) return found->reason;
        const MediaAsset* asset = project.asset(clip.assetID);
        // The set is keyed by asset, so one lost file gives a line for each listed clip that uses
        // it.
        if (asset && missingFiles_.count(clip.assetID)) return videoengine::kMissingFileMessagePrefix + asset->name.str();
        return std::nullopt;
    };
    // Holds pointers into the project's clip list, so the project must not change before the lines
    // are built.
    std::vector<std::pair<const TimelineClip*, std::string>> shown;
    // Clips are half open in time. With one clip from 2 to 5 and the next from 5 to 8, t = 5
    // belongs to the second alone, so a cut does not report both.
    for (const TimelineClip& clip : project.clips)
        if (clip.mediaRole != TimelineMediaRole::audio && clip.start <= t && t < clip.start + clip.duration)
            if (std::optional<std::string> why = reason(clip)) shown.emplace_back(&clip, std::move(*why));
    // Higher tracks come first; the stable sort keeps the project's order within a track.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first->track > b.first->track; });
    QStringList lines{QStringLiteral("⚠ 오프라인")};
    for (const auto& [clip, why] : shown) lines << toQString(why);
    // isVisibleTo(this) looks no further up than this view, so the answer holds even while the
    // monitor's window is not shown, where isVisible() would be false.
    const bool visible = !shown.empty() && canvas_->isVisibleTo(this) && editsVideo(project.workspace);
    offline_->setVisible(visible);
    if (!visible) return;
    offline_->setText(lines.join(QLatin1Char('\n')));
    // Leaves 12 pixels free at each side, within limits: a canvas of 400 gives 376 and one of 800
    // gives 460. A canvas of 100 gives 76, which the next line lifts to 120, so there the notice
    // is wider than the canvas.
    const int width = std::min(canvas_->width() - 24, 460);
    offline_->setFixedWidth(std::max(width, 120));
    // With the width fixed, this finds the height the wrapped text needs. It must come before the
    // move, which centres by both sizes.
    offline_->adjustSize();
    offline_->move((canvas_->width() - offline_->width()) / 2, (canvas_->height() - offline_->height()) / 2);
    offline_->raise();
}

void VideoProgramMonitorView::refreshTitleOverlay() {
    const Rect r = pictureRect();
    const bool shown = *store_->timelineTool == TimelineTool::type && editsVideo(store_->project->workspace) &&
                       r.width > 0 && r.height > 0;
    if (shown) titles_->raise();
    titles_->setVisible(shown);
}

bool VideoProgramMonitorView::showsCover() const {
    if (!preview_ || !preview_->pausedPreviewFrame->has_value() || !player_->isVisibleTo(this)) return false;
    // The first star reads the signal's current value and the second opens the optional, which the
    // test above has shown to be filled. The frame is then judged against the player's item, the
    // rate and the playhead.
    return videoengine::showsPausedFrame(**preview_->pausedPreviewFrame, preview_->shownItemID(), *store_->shuttleRate,
                                         *store_->playheadTime, static_cast<double>(store_->project->frameRate));
}

void VideoProgramMonitorView::refreshCover() {
    if (!cover_) return;
    if (showsCover()) {
        cover_->showFrame(**preview_->pausedPreviewFrame);
        cover_->show();
        return;
    }
    // Hiding alone would bring the same frame back at the next show, so the frame is also dropped.
    cover_->hide();
    cover_->removeFrame();
}

QString VideoProgramMonitorView::caption() const {
    const StudioProject& project = *store_->project;
    // The second part reads "1920 × 1080 · 30 fps" for a project of that size and rate.
    return toQString(timelineTimecode(*store_->playheadTime, static_cast<int>(project.frameRate))) + QStringLiteral("   ·   ") +
           QStringLiteral("%1 × %2 · %3 fps").arg(project.canvasWidth).arg(project.canvasHeight).arg(project.frameRate);
}

// The parent owns the menu. contextMenuEvent() has its menu deleted on closing, while the title
// control keeps its own until the next opening.
QMenu* VideoProgramMonitorView::makeScaleMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setFont(studioFont(13.5));
    addScaleItems(menu);
    menu->setToolTipsVisible(true);
    return menu;
}

// The check mark is set from the value stored at this moment, so a menu that is kept has to be
// filled again to show a later choice, as fillDockingMenu() does.
void VideoProgramMonitorView::addScaleItems(QMenu* menu) {
    const std::string stored = storedMonitorViewScale(UserDefaults::standard());
    for (MonitorViewScale scale : kMonitorViewScales) {
        QAction* item = menu->addAction(toQString(label(scale)));
        item->setToolTip(toQString(helpText(scale)));
        if (stored == rawValue(scale)) item->setIcon(symbolIcon("checkmark"));
        // The scale is captured by value, since the loop variable is gone by the time an item is
        // picked.
        QObject::connect(item, &QAction::triggered, menu, [scale] { chooseScale(scale); });
    }
}

void VideoProgramMonitorView::chooseScale(MonitorViewScale scale) {
    // Stored before the signal goes out, because the listeners read the setting back through
    // shownScale().
    storeMonitorViewScale(UserDefaults::standard(), scale);
    scaleChanges().emit();
}

namespace {

// The item holds the store weakly: an open menu does not keep the store alive, and picking an item
// after the store is gone does nothing.
void addPlacement(QMenu* menu, const char* title, std::weak_ptr<StudioStore> store, MonitorPlacement placement) {
    QObject::connect(menu->addAction(QString::fromUtf8(title)), &QAction::triggered, menu, [store, placement] {
        if (auto s = store.lock()) s->monitorPlacement = placement;
    });
}

void addZoom(QMenu* menu, std::weak_ptr<StudioStore> store) {
    QObject::connect(menu->addAction(QStringLiteral("최대화 / 복원")), &QAction::triggered, menu, [store] {
        if (auto s = store.lock()) requestMonitorZoom(*s);
    });
}

}  // namespace

QMenu* VideoProgramMonitorView::makeContextMenu(QWidget* parent, const std::shared_ptr<StudioStore>& store) {
    QMenu* menu = makeScaleMenu(parent);
    menu->addSeparator();
    addZoom(menu, store);
    return menu;
}

QMenu* VideoProgramMonitorView::makeDockingMenu(QWidget* parent, const std::shared_ptr<StudioStore>& store) {
    auto* menu = new QMenu(parent);
    menu->setFont(studioFont(13.5));
    menu->setToolTipsVisible(true);
    fillDockingMenu(menu, store);
    return menu;
}

void VideoProgramMonitorView::fillDockingMenu(QMenu* menu, const std::shared_ptr<StudioStore>& store) {
    // Lets a kept menu be filled repeatedly; clear() also deletes the old actions the menu owns,
    // and their connections go with them.
    menu->clear();
    addScaleItems(menu);
    menu->addSeparator();
    addZoom(menu, store);
    addPlacement(menu, "별도 창으로 분리", store, MonitorPlacement::floating);
    addPlacement(menu, "세로로 보기", store, MonitorPlacement::portrait);
    addPlacement(menu, "가로로 보기", store, MonitorPlacement::landscape);
    menu->addSeparator();
    addPlacement(menu, "작업 공간에 붙이기", store, MonitorPlacement::docked);
}

void VideoProgramMonitorView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(this, store_);
    // popup() returns at once, so the menu cannot be a local object. Without this attribute each
    // right click would leave another menu behind as a child of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The title control.

MonitorTitleControl::MonitorTitleControl(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    // Tells a single click from a double one. The first release starts the timer; if it runs out,
    // the menu opens, and if a double click comes first, the timer is stopped and the monitor zoom
    // requested instead.
    click_ = new QTimer(this);
    click_->setSingleShot(true);
    connect(click_, &QTimer::timeout, this, [this] { openChoices(); });
    // Takes focus by Tab and by click, which keyPressEvent() needs to open the menu from the
    // keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("클릭: 표시 배율·창 배치 · 두 번 클릭: 모니터 최대화"));
    setAccessibleName(QStringLiteral("프로그램 모니터 메뉴"));
}

QString MonitorTitleControl::text() const {
    return QStringLiteral("프로그램 모니터 · ") + toQString(label(shownScale()));
}

void MonitorTitleControl::refresh() {
    // Tells the header's layout that the size hint has changed with the scale's name; update()
    // alone would repaint within the old width.
    updateGeometry();
    update();
}

QSize MonitorTitleControl::sizeHint() const {
    QFontMetrics metrics(studioFont(12.5, QFont::Medium));
    // The extra 22 pixels hold the arrow. A text of 150 gives a width of 172: paintEvent() leaves
    // 154 for the text and draws the arrow from 158 to 168.
    return {metrics.horizontalAdvance(text()) + 22, 24};
}

void MonitorTitleControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(studioFont(12.5, QFont::Medium));
    p.setPen(hasFocus() ? StudioPalette::primaryText() : StudioPalette::secondaryText());
    QRect textRect = rect().adjusted(0, 0, -18, 0);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    symbolIcon("chevron.down").paint(&p, QRect(width() - 14, (height() - 10) / 2, 10, 10));
}

void MonitorTitleControl::openChoices() {
    // The previous menu is kept until this point and then left to the event loop to delete; the
    // new one reads the current scale for its check mark.
    if (choices_) choices_->deleteLater();
    choices_ = VideoProgramMonitorView::makeScaleMenu(this);
    choices_->addSeparator();
    addPlacement(choices_, "별도 창으로 분리", store_, MonitorPlacement::floating);
    addPlacement(choices_, "세로로 보기", store_, MonitorPlacement::portrait);
    addPlacement(choices_, "가로로 보기", store_, MonitorPlacement::landscape);
    addZoom(choices_, store_);
    addPlacement(choices_, "작업 공간에 붙이기", store_, MonitorPlacement::docked);
    choices_->setMinimumWidth(190);
    choices_->popup(mapToGlobal(QPoint(0, height())));
}

bool MonitorTitleControl::isClickPending() const { return click_->isActive(); }

// A release outside the control, with another button or while a click is already pending starts
// nothing, so dragging off the title abandons the click.
void MonitorTitleControl::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends press, release, double click, release. The flag set by the double click swallows
    // that last release, which would otherwise start the timer again and open the menu after the
    // zoom; exchange() resets it for the next click.
    if (std::exchange(afterDoubleClick_, false)) return;
    // A single click waits until a second one can no longer follow.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !click_->isActive())
        click_->start(QApplication::doubleClickInterval());
}

void MonitorTitleControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The first release of the pair has started the timer, which would still open the menu.
    click_->stop();
    afterDoubleClick_ = true;
    requestMonitorZoom(*store_);
}

void MonitorTitleControl::keyPressEvent(QKeyEvent* event) {
    // Returning here keeps the key from the base class, which lets the others travel on to the
    // parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return openChoices();
    QWidget::keyPressEvent(event);
}

}  // namespace kavri
