/*
 * Fills the editor's central slot with the view that suits the workspace, and paints an empty
 * canvas frame there when no view is placed. The constructor subscribes to the store's values, and
 * the callbacks swap child views, reposition them or ask for a repaint. A placed view is compared
 * with what the project now needs and replaced only on a mismatch, so it keeps its state through
 * ordinary edits. One layout pass sets the geometry of the monitor, scopes, divider and tool
 * column, and it has to follow any change to them. The docking button is placed separately, beside
 * the painted title.
 */
#include "App/StudioEditorAreaView.hpp"

#include "App/MonitorScopesLayout.hpp"
#include "App/ProgramMonitorWindowView.hpp"
#include "App/VideoProgramMonitorView.hpp"
#include "Views/Audio/AudioWorkspaceOverview.hpp"
#include "Views/Color/VideoScopesPanel.hpp"
#include "Views/Photo/CanvasImageView.hpp"
#include "Views/Photo/PhotoPreviewCanvasView.hpp"
#include "Views/Photo/PhotoToolPaletteView.hpp"
#include "Views/Timeline/TimelineToolPaletteView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "Photo/CanvasViewportController.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace kavri {

namespace {

// canvasFrame() reserves these bands around the picture, and paintEvent() draws the title and
// caption inside them, so a change here moves both. The top keeps 36 + 26 = 62 points free and the
// bottom 36 + 30 = 66.
constexpr double kMargin = 36;
constexpr double kHeaderHeight = 26;
constexpr double kCaptionHeight = 30;

// Hours, minutes, seconds and frames of a time at the frame rate.
QString timecode(double seconds, int frameRate) {
    // NaN, infinity and negative times read as zero, since converting NaN or infinity to an
    // integer is undefined.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    int rate = std::max(frameRate, 1);
    // The small addend keeps a time that lies on a frame from dropping to the one before: 0.29 ×
    // 100 comes out as 28.999999999999996 and still counts as frame 29. At 30 fps, 61.5 seconds
    // are 1845 frames, which print as 00:01:01:15.
    auto frames = static_cast<long long>(std::floor(seconds * rate + 1e-9));
    long long totalSeconds = frames / rate;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(totalSeconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
        .arg(frames % rate, 2, 10, QLatin1Char('0'));
}

// The timeline tools beside the monitor: a hairline divider, then the vertical palette, in a
// column 40 points wide on the panel colour.
class TimelineToolColumn : public QWidget {
public:
    explicit TimelineToolColumn(QWidget* parent) : QWidget(parent) {
        setFixedWidth(40);
        fillBackground(*this, StudioPalette::surface());
    }
    // Call this once per column, since a widget takes only one layout. The left margin of 1 keeps
    // the palette off the hairline that paintEvent() draws, which the child would otherwise cover.
    void hold(QWidget* palette) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(1, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        QPainter p(this);
        p.fillRect(QRect(0, 0, 1, height()), StudioPalette::white(0.07));
    }
};

}  // namespace

StudioEditorAreaView::StudioEditorAreaView(std::shared_ptr<StudioStore> store, QWidget* parent,
                                           std::shared_ptr<double> scopeHeight)
    : QWidget(parent),
      store_(std::move(store)),
      photoViewport_(std::make_shared<CanvasViewportController>()),
      scopeHeight_(scopeHeight ? std::move(scopeHeight) : std::make_shared<double>(MonitorScopesLayout::kScopesMinimum)) {
    setMinimumWidth(320);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    monitorWindow_ = new MonitorWindowController(this);
    docking_ = new QToolButton(this);
    docking_->setAutoRaise(true);
    docking_->setIcon(symbolIcon("rectangle.on.rectangle"));
    docking_->setFixedSize(24, 24);
    docking_->setPopupMode(QToolButton::InstantPopup);
    docking_->setToolTip(QStringLiteral("프로그램 모니터 분리 · 세로/가로 보기"));
    docking_->setAccessibleName(QStringLiteral("프로그램 모니터 배치"));
    docking_->setMenu(VideoProgramMonitorView::makeDockingMenu(docking_, store_));
    // The scale items show the stored choice each time the menu opens.
    connect(docking_->menu(), &QMenu::aboutToShow, this,
            [this] { VideoProgramMonitorView::fillDockingMenu(docking_->menu(), store_); });
    // Stays hidden until placeDockingMenu() finds the monitor detached and a frame to stand
    // beside.
    docking_->hide();
    // Recorded before subscribing, so that the first project change is compared with the document
    // this area was built for and does not count as a new session by itself.
    shownSession_ = store_->session;
    shownProject_ = store_->project->id;
    connections_.push_back(store_->project.subscribe([this](const StudioProject& project) {
        // Before the monitor of the workspace: a canvas made for the new document starts fitted.
        if (store_->session != shownSession_ || project.id != shownProject_) startDocumentSession();
        showMonitorOfWorkspace();
        update();
    }));
    connections_.push_back(store_->monitorPlacement.subscribe([this](MonitorPlacement) {
        showMonitorOfWorkspace();
        update();
    }));
    showMonitorOfWorkspace();
    // The timecode drawn here is part of the painted caption, so a moving playhead needs only a
    // repaint. While a monitor fills the slot, paintEvent() returns at once.
    connections_.push_back(store_->playheadTime.subscribe([this](double) { update(); }));
    // The palette's place is a timeline setting: moving the tools beside the monitor or back.
    connections_.push_back(store_->timelineSettingsRevision.subscribe([this](int) {
        showToolColumn();
        layOutSlot();
    }));
    connections_.push_back(store_->scopesVisible.subscribe([this](bool) { showScopes(); }));
    // A snapshot that arrives while the scopes are off is not kept here; showScopes() reads the
    // store's current one when it builds the panel. The error message below works the same way.
    connections_.push_back(store_->scopeSnapshot.subscribe([this](const std::shared_ptr<const VideoScopeSnapshot>& snapshot) {
        if (scopesPanel_) scopesPanel_->setSnapshot(snapshot);
    }));
    connections_.push_back(store_->scopeError.subscribe([this](const std::optional<std::string>& message) {
        if (!scopeError_) return;
        scopeError_->setText(message ? QString::fromStdString(*message) : QString());
        scopeError_->setVisible(message.has_value());
    }));
    showScopes();
}

// Another document, or the same one opened again, starts from the plain picture, fitted.
void StudioEditorAreaView::startDocumentSession() {
    // The ids are stored before anything else, so a project notification that came in during the
    // calls below would find them current and not start the session a second time.
    shownSession_ = store_->session;
    shownProject_ = store_->project->id;
    if (*store_->frequencyPreviewMode != FrequencyPreviewMode::composite)
        store_->selectFrequencyPreviewMode(FrequencyPreviewMode::composite);
    photoViewport_->fitToView();
}

// Brings the scopes in line with the store: builds them when they are wanted and absent, removes
// them when they are present and unwanted, and otherwise only lays out again. Repeated calls with
// the same value therefore build nothing twice.
void StudioEditorAreaView::showScopes() {
    const bool visible = *store_->scopesVisible;
    if (visible && !scopes_) {
        scopes_ = new QWidget(this);
        scopes_->setAutoFillBackground(true);
        fillBackground(*scopes_, StudioPalette::surface());
        auto* frame = new QVBoxLayout(scopes_);
        frame->setContentsMargins(0, 0, 0, 0);
        // Below their minimum the scopes keep a height of 220 and scroll.
        auto* scroll = new QScrollArea(scopes_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        frame->addWidget(scroll);
        auto* content = new QWidget(scroll);
        content->setAutoFillBackground(false);
        content->setMinimumHeight(static_cast<int>(MonitorScopesLayout::kScopesMinimum));
        scroll->setWidget(content);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        scopesPanel_ = new VideoScopesPanel(content);
        // Closing only changes the store; the subscription to scopesVisible then comes back to
        // this method, which removes the widgets. The closure holds the store and not the area.
        scopesPanel_->setOnClose([store = store_] { store->scopesVisible = false; });
        scopesPanel_->setSnapshot(*store_->scopeSnapshot);
        column->addWidget(scopesPanel_, 1);
        scopeError_ = new QLabel(content);
        scopeError_->setFont(studioFont(11.5));
        QPalette palette = scopeError_->palette();
        palette.setColor(QPalette::WindowText, StudioPalette::secondaryText());
        scopeError_->setPalette(palette);
        scopeError_->setContentsMargins(6, 6, 6, 6);
        scopeError_->setWordWrap(true);
        const std::optional<std::string>& message = *store_->scopeError;
        scopeError_->setText(message ? QString::fromStdString(*message) : QString());
        scopeError_->setVisible(message.has_value());
        column->addWidget(scopeError_);
        scopes_->show();
        // The divider is a child of the area, not of scopes_, because it is positioned in the same
        // coordinates as the monitor. That is why the removal below has to delete it separately.
        scopesDivider_ = new NativePanelDivider(this);
        scopesDivider_->show();
    } else if (!visible && scopes_) {
        // The close callback of the panel inside scopes_ can lead here, so the container must
        // outlive the current call. The pointer is cleared at once so that layOutSlot() gives the
        // monitor the full height, and the raw pointers to its children are cleared with it.
        scopes_->deleteLater();
        scopes_ = nullptr;
        delete scopesDivider_;
        scopesDivider_ = nullptr;
        scopesPanel_ = nullptr;
        scopeError_ = nullptr;
    }
    layOutSlot();
}

// Takes ownership of the view through the parent relation; null empties the slot and lets
// paintEvent() draw the frame. Pass a view other than the current one, because the current one is
// scheduled for deletion first.
void StudioEditorAreaView::setMonitorView(QWidget* view) {
    if (monitor_) monitor_->deleteLater();
    monitor_ = view;
    if (view) {
        view->setParent(this);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        view->show();
    }
    layOutSlot();
    update();
}

void StudioEditorAreaView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The top-level window is asked for here because the area may not yet sit in its final window
    // while it is being constructed. This runs on every show, not just the first.
    monitorWindow_->attach(store_, window());
}

void StudioEditorAreaView::showMonitorOfWorkspace() {
    // The audio workspace shows its clip's waveform and transport in place of the picture.
    const bool audio = store_->project->workspace == Workspace::audio;
    // Placement matters only to the program monitor. In a timeline workspace other than audio, a
    // floating placement leaves audio, timeline and photo all false, so the last branch below
    // clears the slot.
    const bool timeline = !audio && usesTimeline(store_->project->workspace) && *store_->monitorPlacement == MonitorPlacement::docked;
    const bool photo = !usesTimeline(store_->project->workspace);
    // The kind of view is read from the placed widget itself, so no separate flag has to be kept
    // in step. An empty slot makes all three casts null.
    const bool showingProgram = dynamic_cast<VideoProgramMonitorView*>(monitor_.data()) != nullptr;
    const bool showingPhoto = dynamic_cast<PhotoPreviewCanvasView*>(monitor_.data()) != nullptr;
    const bool showingAudio = dynamic_cast<AudioWorkspaceOverview*>(monitor_.data()) != nullptr;
    if (audio && !showingAudio) setMonitorView(new AudioWorkspaceOverview(store_));
    else if (timeline && !showingProgram) setMonitorView(new VideoProgramMonitorView(store_));
    else if (photo && !showingPhoto) setMonitorView(new PhotoPreviewCanvasView(store_, photoViewport_));
    else if (!audio && !timeline && !photo && monitor_) setMonitorView(nullptr);
    // The order matters: the tool column decides how much width the slot has left, and the docking
    // button looks at the monitor chosen above.
    showToolColumn();
    layOutSlot();
    placeDockingMenu();
}

// Right of the slot: the photo tools in the image workspace, the timeline tools in video and
// motion while the user has put them beside the monitor.
void StudioEditorAreaView::showToolColumn() {
    const Workspace workspace = store_->project->workspace;
    const bool photo = workspace == Workspace::image;
    const bool timeline = (workspace == Workspace::video || workspace == Workspace::motion) &&
                          TimelineToolPaletteView::position(store_->userDefaults()) == TimelineToolPaletteView::kMonitorRight;
    const bool showingPhoto = dynamic_cast<PhotoToolPaletteView*>(tools_.data()) != nullptr;
    const bool showingTimeline = timelineTools_ != nullptr;
    // Nothing is rebuilt while the right palette stands, or while none is wanted and none is
    // there. This method does not position the new column, so callers run layOutSlot() after it.
    if (photo == showingPhoto && timeline == showingTimeline) return;
    // A palette may be running the menu item that moved it: it goes once the item has finished.
    if (tools_) tools_->deleteLater();
    // Both are cleared now, since the old column lives on until its deferred deletion. tools_
    // would keep pointing to it until then, and the raw timelineTools_ would dangle afterwards.
    tools_ = nullptr;
    timelineTools_ = nullptr;
    if (photo) {
        tools_ = new PhotoToolPaletteView(store_, this);
    } else if (timeline) {
        auto* column = new TimelineToolColumn(this);
        // The palette is a child of the column, so timelineTools_ is valid only as long as tools_
        // is.
        timelineTools_ = new TimelineToolPaletteView(store_, true, column);
        column->hold(timelineTools_);
        tools_ = column;
    }
    if (tools_) tools_->show();
}

void StudioEditorAreaView::placeDockingMenu() {
    const Workspace workspace = store_->project->workspace;
    const bool detached = (workspace == Workspace::video || workspace == Workspace::motion) &&
                          *store_->monitorPlacement != MonitorPlacement::docked && !monitor_;
    const QRectF frame = canvasFrame();
    docking_->setVisible(detached && !frame.isEmpty());
    if (!docking_->isVisible()) return;
    // Uses the font paintEvent() draws the title with, so the button starts 6 points after the
    // last letter. With the frame's top at 62 the button's top is 62 - 26 - 4 = 32, and its 24
    // points end at 56, above the frame.
    const int titleWidth = QFontMetrics(studioFont(12, QFont::Medium)).horizontalAdvance(title());
    docking_->move(static_cast<int>(frame.left()) + titleWidth + 6, static_cast<int>(frame.top() - kHeaderHeight) - 4);
    docking_->raise();
}

void StudioEditorAreaView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutSlot();
    placeDockingMenu();
}

void StudioEditorAreaView::layOutSlot() {
    // The tool column keeps its own width and the full height; the slot gets what is left, never
    // less than zero.
    const int toolsWidth = tools_ ? tools_->width() : 0;
    const int slotWidth = std::max(width() - toolsWidth, 0);
    const int slotHeight = height();
    if (scopes_) {
        // The scopes take the bottom of the slot; the monitor keeps what lies above the divider.
        const MonitorScopesLayout split = MonitorScopesLayout::make(slotHeight, *scopeHeight_, store_->project->workspace);
        // Both edges are rounded from running sums instead of rounding each height, so the three
        // pieces meet without gaps. A monitor of 400.4 and a divider of 1.3 give edges at 400 and
        // 402, and the divider fills the 2 points between.
        const int monitorHeight = static_cast<int>(std::lround(split.monitorHeight));
        const int scopesTop = static_cast<int>(std::lround(split.monitorHeight + split.dividerHeight));
        if (monitor_) monitor_->setGeometry(0, 0, slotWidth, monitorHeight);
        scopesDivider_->setGeometry(0, monitorHeight, slotWidth, scopesTop - monitorHeight);
        scopesDivider_->raise();
        scopes_->setGeometry(0, scopesTop, slotWidth, std::max(slotHeight - scopesTop, 0));
        scopes_->raise();
        // Moving the divider up makes the scopes taller; the stored height is the one asked for,
        // kept within the range of this layout by the divider and clamped again by the next one.
        if (!followingDivider_)
            scopesDivider_->configure({NativePanelDivider::Axis::height, split.scopesHeight, split.minScopesHeight,
                                       split.maxScopesHeight, 1, MonitorScopesLayout::kScopesMinimum,
                                       QStringLiteral("스코프 높이 조절"), [this](double height) {
                                           *scopeHeight_ = height;
                                           // The layout below runs inside the divider's own
                                           // callback. The flag keeps that nested pass from
                                           // configuring the divider again, which would hand it a
                                           // new range and callback in the middle of a drag.
                                           followingDivider_ = true;
                                           layOutSlot();
                                           followingDivider_ = false;
                                       }});
    } else if (monitor_) {
        monitor_->setGeometry(0, 0, slotWidth, slotHeight);
    }
    if (tools_) tools_->setGeometry(width() - toolsWidth, 0, toolsWidth, height());
}

double StudioEditorAreaView::contentMinimumHeight() const {
    // Goes by the view that is placed, not by the workspace, so a photo, the audio overview or a
    // detached monitor gives 0 even while the scopes are shown.
    auto* program = dynamic_cast<VideoProgramMonitorView*>(monitor_.data());
    if (!program) return 0;
    double monitor = MonitorScopesLayout::kTimelineMonitorMinimum + program->chromeHeight();
    if (!*store_->scopesVisible) return monitor;
    return monitor + MonitorScopesLayout::kDividerHeight + MonitorScopesLayout::kScopesMinimum;
}

QRectF StudioEditorAreaView::canvasFrame() const {
    const StudioProject& project = *store_->project;
    QRectF slot = rect();
    // An area of 1000 × 700 leaves a room of 928 × 572. A 1920 × 1080 canvas is limited by width
    // there, at a scale of about 0.483, and becomes 928 × 522 with its top at 62 + 25 = 87.
    // Without room or with a canvas side of zero the result is empty, which callers test before
    // drawing.
    QRectF room = slot.adjusted(kMargin, kMargin + kHeaderHeight, -kMargin, -kMargin - kCaptionHeight);
    if (room.width() <= 0 || room.height() <= 0 || project.canvasWidth <= 0 || project.canvasHeight <= 0) return {};
    double scale = std::min(room.width() / project.canvasWidth, room.height() / project.canvasHeight);
    QSizeF size(project.canvasWidth * scale, project.canvasHeight * scale);
    QRectF frame(QPointF(0, 0), size);
    frame.moveCenter(room.center());
    return frame;
}

// Painted by paintEvent() and measured by placeDockingMenu(), so both must take the text from
// here.
QString StudioEditorAreaView::title() const {
    return usesTimeline(store_->project->workspace) ? QStringLiteral("프로그램 모니터") : QStringLiteral("캔버스");
}

QString StudioEditorAreaView::caption() const {
    const StudioProject& project = *store_->project;
    QString size = QStringLiteral("%1 × %2").arg(project.canvasWidth).arg(project.canvasHeight);
    if (!usesTimeline(project.workspace)) return size;
    // At 61.5 seconds a 1920 × 1080 project at 30 fps reads "00:01:01:15   ·   1920 × 1080 · 30
    // fps".
    return timecode(*store_->playheadTime, project.frameRate) + QStringLiteral("   ·   ") + size +
           QStringLiteral(" · %1 fps").arg(project.frameRate);
}

void StudioEditorAreaView::paintEvent(QPaintEvent*) {
    if (monitor_) return;
    QPainter p(this);
    p.fillRect(rect(), StudioPalette::grey(0.058));
    QRectF frame = canvasFrame();
    if (frame.isEmpty()) return;
    if (usesTimeline(store_->project->workspace)) p.fillRect(frame, Qt::black);
    else CanvasImageView::paintCheckerboard(p, frame);
    p.setPen(QPen(StudioPalette::white(0.08), 1));
    // Growing the rectangle by half a point puts the pen, which is 1 wide and centred on the line,
    // just outside the picture instead of over its edge.
    p.drawRect(frame.adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setFont(studioFont(12, QFont::Medium));
    p.setPen(StudioPalette::secondaryText());
    // The text box stops 8 points above the frame, and bottom alignment rests the title on that
    // gap.
    p.drawText(QRectF(frame.left(), frame.top() - kHeaderHeight, frame.width(), kHeaderHeight - 8),
               Qt::AlignLeft | Qt::AlignBottom, title());
    p.setFont(studioFont(11.5));
    p.setPen(StudioPalette::mutedText());
    // The caption starts 10 points below the frame and has the remaining 20 of its band.
    p.drawText(QRectF(frame.left(), frame.bottom() + 10, frame.width(), kCaptionHeight - 10),
               Qt::AlignHCenter | Qt::AlignTop, caption());
}

}  // namespace kavri
