/*
 * Displays a two-bar level meter for one audio lane, fed by a controller that is updated on a
 * timer. Each tick() has the controller measure the store's state for the chosen lane and then
 * decides whether ticking should go on; changes in the controller's signals lead to refresh(),
 * which updates labels and lights and repaints the bars. The timer depends on visibility, the
 * shuttle rate and whether the display has come to rest, so updateTimer() must run after whatever
 * changes one of these. Hiding the panel stops the timer and resets the meter.
 */
#include "TimelineAudioMeterPanel.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

// The clip lights and the bars share these sizes, which keeps each light above its bar: the second
// column begins at 13 + 5 = 18 and the scale at 36.
constexpr int kBarWidth = 13;
constexpr int kScaleWidth = 22;
constexpr int kColumnSpacing = 5;
constexpr std::array<double, 7> kScaleMarks{0, -6, -12, -24, -36, -48, -60};

// Lanes count from 0 but are shown from 1, so lane 0 reads A1.
QString laneTitle(int lane) { return QStringLiteral("A%1").arg(lane + 1); }

// The two bars and the dBFS scale, drawn from the controller's display.
class MeterBars : public QWidget {
public:
    // Keeps a reference, so each paint reads the controller's current display. It does not
    // subscribe to anything itself; the panel's refresh() asks for the repaint.
    MeterBars(const TimelineAudioMeterController& meter, QWidget* parent) : QWidget(parent), meter_(meter) {
        setMinimumHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const AudioMeterDisplay& d = *meter_.display;
        // At least 1, so the arithmetic on the height does not start from zero.
        const double h = std::max(1, height());
        drawBar(p, 0, h, d.left, d.leftRMS, d.leftHold);
        drawBar(p, kBarWidth + kColumnSpacing, h, d.right, d.rightRMS, d.rightHold);
        const int scaleX = 2 * (kBarWidth + kColumnSpacing);
        p.setFont(studioFont(9));
        p.setPen(StudioPalette::secondaryText());
        for (double mark : kScaleMarks) {
            const double top = TimelineAudioMeterPanel::scaleLabelTop(mark, h);
            p.drawText(QRectF(scaleX, top, kScaleWidth, 10), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(static_cast<long long>(mark)));
        }
    }

private:
    // Paints from back to front: trough, peak fill, RMS line, hold line. At height 120 a peak of
    // -15 dB gives a fraction of 0.75, so the fill is 90 high and starts at y 30.
    static void drawBar(QPainter& p, int x, double h, double peak, double rms, double hold) {
        p.fillRect(QRectF(x, 0, kBarWidth, h), QColor::fromRgbF(0, 0, 0, 0.35f));
        // The gradient spans the whole bar and not just the filled part, so a colour stands for a
        // fixed level: yellow lies at half height, -30 dB, and a quiet signal shows only the green
        // end.
        QLinearGradient gradient(0, h, 0, 0);
        gradient.setColorAt(0, QColor::fromRgbF(0.28f, 0.67f, 0.36f));
        gradient.setColorAt(0.5, QColor(Qt::yellow));
        gradient.setColorAt(1, QColor(Qt::red));
        const double filled = h * TimelineAudioMeterPanel::barFraction(peak);
        p.fillRect(QRectF(x, h - filled, kBarWidth, filled), gradient);
        const double rmsLift = h * TimelineAudioMeterPanel::barFraction(rms);
        p.fillRect(QRectF(x, h - rmsLift - 2, kBarWidth, 2), StudioPalette::white(0.32));
        // Held one pixel short of the full height, so the hold line at 0 dB is drawn at y 0;
        // without the limit it would lie at -1, outside the widget.
        const double holdLift = std::min(h * TimelineAudioMeterPanel::barFraction(hold), h - 1);
        p.fillRect(QRectF(x, h - holdLift - 1, kBarWidth, 1), StudioPalette::white(0.9));
    }

    const TimelineAudioMeterController& meter_;
};

// A grey cross: the themed close icon is a red disc, which would read as a clip light here.
QIcon closeMark() {
    // Drawn at twice the 9 pixel icon size that the close button asks for, so the scaled cross has
    // detail to spare.
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(StudioPalette::secondaryText(), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(15, 15));
    p.drawLine(QPointF(15, 3), QPointF(3, 15));
    return QIcon(pixmap);
}

QToolButton* plainButton(const QString& help, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolTip(help);
    b->setAccessibleName(help);
    // A click on a meter button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* channelLabel(const QString& text, double points, int width, QWidget* parent) {
    QLabel* label = studioLabel(text, points, QFont::Normal, StudioPalette::secondaryText(), parent);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

TimelineAudioMeterPanel::TimelineAudioMeterPanel(std::shared_ptr<StudioStore> store, QWidget* parent,
                                                 TimelineAudioMeterController::Uptime uptime)
    : QWidget(parent), store_(std::move(store)), meter_(std::move(uptime)) {
    setFixedWidth(kWidth);
    setAccessibleName(QStringLiteral("오디오 트랙 레벨"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(5);

    auto* header = new QHBoxLayout;
    header->setSpacing(3);
    laneMenu_ = new QToolButton(this);
    laneMenu_->setAutoRaise(true);
    laneMenu_->setPopupMode(QToolButton::InstantPopup);
    laneMenu_->setStyleSheet(QStringLiteral("QToolButton { padding: 0; } QToolButton::menu-indicator { image: none; }"));
    laneMenu_->setFont(studioFont(11));
    laneMenu_->setMenu(new QMenu(laneMenu_));
    // Filled each time it opens, because the controller's lanes can change in between.
    connect(laneMenu_->menu(), &QMenu::aboutToShow, this, [this] { fillLaneMenu(); });
    header->addWidget(laneMenu_);
    header->addStretch(1);
    close_ = plainButton(QStringLiteral("오디오 미터 숨기기"), this);
    close_->setIcon(closeMark());
    close_->setIconSize(QSize(9, 9));
    connect(close_, &QToolButton::clicked, this, [this] {
        // The setting is stored before the optional callback runs, so an owner that calls
        // isVisibleSetting() from it reads false. Nothing here hides the panel itself.
        store_->userDefaults().set(kVisibleKey, false);
        if (closed) closed();
    });
    header->addWidget(close_);
    column->addLayout(header);

    auto* clips = new QHBoxLayout;
    clips->setSpacing(kColumnSpacing);
    // Loops over the addresses of the members so that each button is stored in its own field. The
    // reset takes no channel, so either light has the same effect.
    for (QToolButton** b : {&leftClip_, &rightClip_}) {
        *b = plainButton(QStringLiteral("클리핑 초기화"), this);
        (*b)->setFixedSize(kBarWidth, 4);
        connect(*b, &QToolButton::clicked, this, [this] { meter_.resetPeaks(); });
        clips->addWidget(*b);
    }
    clips->addSpacing(kScaleWidth);
    clips->addStretch(1);
    column->addLayout(clips);

    bars_ = new MeterBars(meter_, this);
    column->addWidget(bars_, 1);

    auto* labels = new QHBoxLayout;
    labels->setSpacing(4);
    leftLabel_ = channelLabel(QStringLiteral("L"), 10, kBarWidth, this);
    rightLabel_ = channelLabel(QStringLiteral("R"), 10, kBarWidth, this);
    labels->addWidget(leftLabel_);
    labels->addWidget(rightLabel_);
    labels->addWidget(channelLabel(QStringLiteral("dBFS"), 9, 25, this));
    labels->addStretch(1);
    column->addLayout(labels);

    readout_ = plainButton(QStringLiteral("피크 홀드 · 클리핑 초기화"), this);
    readout_->setFont(studioFont(10));
    readout_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(readout_, &QToolButton::clicked, this, [this] { meter_.resetPeaks(); });
    column->addWidget(readout_);

    // Created before the subscriptions and the first refresh, because updateTimer() uses the timer
    // without a null check.
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMilliseconds);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });

    connections_.push_back(meter_.display.subscribe([this](const AudioMeterDisplay&) { refresh(); }));
    connections_.push_back(meter_.lane.subscribe([this](const std::optional<int>&) { refresh(); }));
    connections_.push_back(meter_.clipName.subscribe([this](const std::string&) { refresh(); }));
    // This is what starts the ticking when playback begins while the meter is at rest and its
    // timer stopped.
    connections_.push_back(store_->shuttleRate.subscribe([this](double) { updateTimer(); }));
    // Another project in the window forgets the picked lane.
    projectID_ = store_->project->id;
    connections_.push_back(store_->project.subscribe([this](const StudioProject& project) {
        // Ordinary edits also raise this signal with the same project id; they must not lose the
        // chosen lane or the held peaks.
        if (projectID_ == project.id) return;
        projectID_ = project.id;
        selectedLane_.reset();
        meter_.reset();
    }));
    refresh();
}

// The callbacks use this, so they are disconnected before the members are destroyed.
TimelineAudioMeterPanel::~TimelineAudioMeterPanel() { connections_.clear(); }

bool TimelineAudioMeterPanel::isVisibleSetting(const StudioStore& store) {
    // Shown by default: a preference that was never stored counts as true.
    return store.userDefaults().get<bool>(kVisibleKey).value_or(true);
}

// No value means following the selection. Updating at once shows the new lane even while the timer
// is stopped.
void TimelineAudioMeterPanel::selectLane(std::optional<int> lane) {
    selectedLane_ = lane;
    tick();
}

void TimelineAudioMeterPanel::tick() {
    // The update has to come first, since updateTimer() looks at the display it produces; this is
    // how the timer stops itself once the bars are idle.
    meter_.update(*store_, selectedLane_);
    updateTimer();
}

bool TimelineAudioMeterPanel::isTicking() const { return timer_->isActive(); }

// Ticks run while the meter is on screen and the transport plays, and on until the bars rest.
void TimelineAudioMeterPanel::updateTimer() {
    // When playback stops with a bar at -12 dB, the rate is 0 but the display is not idle, so
    // ticks continue until it is.
    const bool wanted = isVisible() && (*store_->shuttleRate != 0 || *meter_.display != AudioMeterDisplay::idle());
    // Starting a QTimer that is already active restarts its interval, so a running one is left
    // alone.
    if (wanted && !timer_->isActive()) timer_->start();
    if (!wanted && timer_->isActive()) timer_->stop();
}

void TimelineAudioMeterPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Measures immediately, so the panel does not appear with an old display, and starts the timer
    // if it is wanted.
    tick();
}

// Unlike a check for spontaneous events would do, this also covers minimising the window;
// showEvent() picks the measuring up again.
void TimelineAudioMeterPanel::hideEvent(QHideEvent* event) {
    timer_->stop();
    meter_.reset();
    QWidget::hideEvent(event);
}

void TimelineAudioMeterPanel::fillLaneMenu() {
    QMenu* menu = laneMenu_->menu();
    // Clearing deletes the menu's own actions and with them their connections, so repeated
    // openings do not pile up handlers.
    menu->clear();
    QAction* follow = menu->addAction(QStringLiteral("선택 따라가기"));
    if (!selectedLane_) follow->setIcon(symbolIcon("checkmark"));
    connect(follow, &QAction::triggered, this, [this] { selectLane(std::nullopt); });
    for (int lane : *meter_.lanes)
        connect(menu->addAction(laneTitle(lane)), &QAction::triggered, this, [this, lane] { selectLane(lane); });
}

// Copies the controller's state into the widgets without changing it, so it can be called
// repeatedly and for any of the three signals.
void TimelineAudioMeterPanel::refresh() {
    const AudioMeterDisplay& d = *meter_.display;
    laneMenu_->setText(meter_.lane->has_value() ? laneTitle(**meter_.lane) : QStringLiteral("오디오"));
    // Only from three channels on are the bars called 1 and 2; mono and stereo keep L and R.
    const bool numbered = d.channels > 2;
    leftLabel_->setText(numbered ? QStringLiteral("1") : QStringLiteral("L"));
    rightLabel_->setText(numbered ? QStringLiteral("2") : QStringLiteral("R"));
    auto light = [](QToolButton* b, bool on) {
        fillBackground(*b, on ? QColor(Qt::red) : StudioPalette::white(0.1));
        // The state is also kept as a property, so it can be read without looking at the colour.
        b->setProperty("clipped", on);
    };
    light(leftClip_, d.leftClipped);
    light(rightClip_, d.rightClipped);
    readout_->setText(readoutText(d));
    const QString name = meter_.clipName->empty() ? QStringLiteral("선택한 오디오 트랙") : toQString(*meter_.clipName);
    setToolTip(name + QStringLiteral(" · PCM 피크/RMS 측정 · 클립 볼륨·페이드 반영. 전체 믹스가 아닙니다. "
                                     "다중 채널은 1·2채널을 표시합니다."));
    bars_->update();
}

QString TimelineAudioMeterPanel::readoutText(const AudioMeterDisplay& display) {
    // One number stands for both channels, the louder hold: with -12.3 and -6.0 the text is
    // "-6.0". At or below the meter's floor it is a minus sign and an infinity sign.
    const double hold = std::max(display.leftHold, display.rightHold);
    if (hold <= kMeterFloorDecibels) return QStringLiteral("\u2212\u221E");
    return QString::asprintf("%.1f", hold);
}

double TimelineAudioMeterPanel::barFraction(double decibels) {
    // Maps -60 to 0 dB linearly onto 0 to 1: -60 gives 0, -15 gives 0.75, and +3 is clamped to 1.
    // The finite test is needed because silence can be minus infinity and clamping does not remove
    // a NaN; both draw an empty bar.
    const double f = (decibels + 60) / 60;
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

double TimelineAudioMeterPanel::scaleLabelTop(double mark, double height) {
    // Subtracting 5 centres the 10 pixel label on its mark, and the limits keep the end labels
    // inside. At height 200, -24 lies at 80 and its label starts at 75; 0 moves from -5 to 0, and
    // -60 from 195 to 190.
    return std::min(std::max(height * (-mark / 60) - 5, 0.0), height - 10);
}

}  // namespace kavri
