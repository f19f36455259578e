/*
 * Shows the audio target clip's waveform with a header and transport buttons, and turns pointer
 * positions on the waveform into seeks. Project and selection changes run storeChanged(), which
 * refreshes the header and compares a text key to decide whether the peaks must be requested
 * again. Playhead changes skip that comparison and only update the time and repaint. Answers
 * arrive through a callback that may outlive its request or the widget, so it checks a liveness
 * token and then a generation number before touching any state.
 */
#include "AudioWorkspaceOverview.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TimelineClipWaveform.hpp"

namespace kavri {

namespace {

// Held as UTF-8 bytes, so each use has to go through QString::fromUtf8.
constexpr const char* kNoClipTitle = "오디오";
constexpr const char* kAreaHelp = "원본 파형 · 클릭하여 재생 위치 이동";
constexpr const char* kPlayName = "오디오 재생 또는 일시 정지";

// Seventeen significant digits keep different doubles different as text. With the stream's default
// of six, 12.34567 and 12.34568 would both read 12.3457, and a small trim would leave the reload
// key unchanged.
std::string decimal(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// A failure's Korean text; anything that is not the system's own message reads as unreadable.
QString failureText(const AudioWaveformService::LevelsResult& result) {
    // The stored exception is thrown again only to sort it by type, so the result must hold an
    // error when this is called.
    try {
        std::rethrow_exception(result.error());
    } catch (const UserFacingError& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString::fromUtf8(kWaveformUnreadableMessage);
    }
}

// Null both without a clip and when the project has no asset for it; callers test the pointer
// before use.
const MediaAsset* assetOf(const StudioProject& project, const std::optional<TimelineClip>& clip) {
    return clip ? project.asset(clip->assetID) : nullptr;
}

}  // namespace

// The waveform rectangle: a centre line, one vertical bar per peak and the playhead inside the
// clip; the whole rectangle takes the pointer.
class AudioWorkspaceOverview::WaveformArea : public QWidget {
public:
    explicit WaveformArea(AudioWorkspaceOverview* owner) : QWidget(owner), owner_(owner) {
        setMinimumHeight(80);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setToolTip(QString::fromUtf8(kAreaHelp));
        setAccessibleName(QString::fromUtf8(kAreaHelp));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Every line is upright or level: drawn aliased, neighbouring bars meet without a moiré.
        QPainter p(this);
        // Coordinates are kept as doubles, so an odd height still has its exact middle: 81 gives
        // 40.5.
        const double W = width(), H = height(), mid = H / 2;
        p.setPen(QPen(StudioPalette::white(0.12), 1));
        p.drawLine(QPointF(0, mid), QPointF(W, mid));
        const std::vector<float>& values = owner_->waveform_;
        if (!values.empty()) {
            // Leaves 6 pixels above and below a full peak, but at least 1 pixel of reach in a very
            // low area. At height 80 mid is 40 and half is 34, so a peak of 0.5 runs from y 23 to
            // 57.
            const double half = std::max(mid - 6, 1.0);
            const double n = static_cast<double>(values.size());
            QPainterPath bars;
            for (std::size_t i = 0; i < values.size(); ++i) {
                // Dividing by n - 1 puts the first bar on the left edge and the last on the right:
                // five peaks across 800 pixels stand at 0, 200, 400, 600 and 800. The lower bound
                // of 1 avoids dividing by zero for a single peak.
                const double x = W * static_cast<double>(i) / std::max(n - 1, 1.0);
                bars.moveTo(x, mid - half * values[i]);
                bars.lineTo(x, mid + half * values[i]);
            }
            // Aliased bars are whole pixels wide: rounded up, neighbours overlap instead of leaving gaps.
            p.setPen(QPen(QColor::fromRgbF(0.45f, 0.74f, 0.68f), std::ceil(barWidth(W)), Qt::SolidLine, Qt::FlatCap));
            // The bars form one path and are stroked in one go. At a width of 960 barWidth() gives
            // 1.5, so the pen is 2 pixels wide.
            p.drawPath(bars);
        }
        const std::optional<TimelineClip> clip = owner_->store_->audioTargetClip();
        const double playhead = *owner_->store_->playheadTime;
        // The duration test also guards the division below. Both ends count as inside: for a clip
        // at 10 s lasting 4 s, a playhead at 11 s in an 800 pixel area is drawn at x 200, and one
        // at 14 s on the right edge.
        if (clip && clip->duration > 0 && clip->start <= playhead && playhead <= clip->start + clip->duration) {
            const double x = W * (playhead - clip->start) / clip->duration;
            p.setPen(QPen(StudioPalette::white(0.8), 1));
            p.drawLine(QPointF(x, 0), QPointF(x, H));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) owner_->seekFromArea(e->position().x());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A move event reports no single button, so dragging is recognised from the set of buttons
        // held down.
        if (e->buttons() & Qt::LeftButton) owner_->seekFromArea(e->position().x());
    }

private:
    AudioWorkspaceOverview* owner_;
};

// A null service selects the shared one. The pointer is not owned, so a service passed in must
// outlive this widget.
AudioWorkspaceOverview::AudioWorkspaceOverview(std::shared_ptr<StudioStore> store, QWidget* parent,
                                               AudioWaveformService* waveforms)
    : QWidget(parent), store_(std::move(store)), waveforms_(waveforms ? waveforms : &AudioWaveformService::shared()) {
    setObjectName(QStringLiteral("AudioWorkspaceOverview"));
    fillBackground(*this, StudioPalette::grey(0.058));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    title_ = studioLabel(QString(), 13, QFont::DemiBold, StudioPalette::primaryText(), this);
    title_->setObjectName(QStringLiteral("overviewTitle"));
    title_->setTextInteractionFlags(Qt::NoTextInteraction);
    // The name's own width is ignored, so a long clip name cannot force the panel wider; the
    // stretch factor gives it the space left over.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title_, 1);
    progress_ = new QProgressBar(this);
    // An equal minimum and maximum makes QProgressBar show a busy animation instead of a
    // percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(48, 6);
    progress_->hide();
    header->addWidget(progress_, 0, Qt::AlignVCenter);
    time_ = studioLabel(QString(), 13.5, QFont::Normal, StudioPalette::secondaryText(), this);
    time_->setObjectName(QStringLiteral("overviewTime"));
    QFont digits = time_->font();
    digits.setStyleHint(QFont::Monospace);
    time_->setFont(digits);
    header->addWidget(time_);
    column->addLayout(header);

    area_ = new WaveformArea(this);
    area_->setObjectName(QStringLiteral("overviewWaveform"));
    column->addWidget(area_, 1);

    failureLabel_ = studioLabel(QString(), 10.5, QFont::Normal, QColor(255, 69, 58), this);
    failureLabel_->setObjectName(QStringLiteral("overviewFailure"));
    failureLabel_->setWordWrap(true);
    failureLabel_->hide();
    column->addWidget(failureLabel_);

    auto* transport = new QHBoxLayout;
    transport->setSpacing(4);
    import_ = new QToolButton(this);
    import_->setObjectName(QStringLiteral("overviewImport"));
    import_->setIcon(symbolIcon("plus"));
    import_->setText(QStringLiteral("가져오기"));
    import_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    import_->setAutoRaise(true);
    import_->setFont(studioFont(12.5));
    import_->setAccessibleName(QStringLiteral("가져오기"));
    // Captures its own share of the store instead of this, so the store stays alive for the whole
    // call whatever happens to the widget.
    connect(import_, &QToolButton::clicked, this, [store = store_] { store->chooseAndImportMedia(std::nullopt); });
    transport->addWidget(import_);
    transport->addStretch(1);
    rewind_ = new StudioToolbarButton("backward.end.fill", QStringLiteral("처음으로"), QStringLiteral("클립 처음으로"), this);
    connect(rewind_, &QToolButton::clicked, this, [this] {
        const std::optional<TimelineClip> clip = store_->audioTargetClip();
        // Goes to where the clip begins on the timeline, or to time 0 when there is no target
        // clip.
        store_->editorTransport().seek(clip ? clip->start : 0, true);
    });
    play_ = new StudioToolbarButton("play.fill", QString::fromUtf8(kPlayName), QString::fromUtf8(kPlayName), this);
    connect(play_, &QToolButton::clicked, this, [this] { store_->editorTransport().togglePlayback(); });
    stop_ = new StudioToolbarButton("stop.fill", QStringLiteral("정지"), QStringLiteral("정지"), this);
    connect(stop_, &QToolButton::clicked, this, [this] { store_->editorTransport().pause(); });
    for (QToolButton* button : {rewind_, play_, stop_}) transport->addWidget(button);
    column->addLayout(transport);

    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    // The playhead is not part of the reload key, so these frequent changes avoid building it.
    connections_.push_back(store_->playheadTime.subscribe([this](double) {
        refreshHeader();
        area_->update();
    }));
    connections_.push_back(store_->shuttleRate.subscribe([this](double) { refreshTransport(); }));
    // Both calls are needed for the first display, since storeChanged() does not set the play
    // icon.
    storeChanged();
    refreshTransport();
}

AudioWorkspaceOverview::~AudioWorkspaceOverview() {
    // Ends the subscriptions and the request before the members go. A callback that still arrives
    // later finds alive_ expired and returns.
    connections_.clear();
    request_.cancel();
}

// Without a clip the key is "|session||0|0|1", and a missing rate counts as 1. The clip's name and
// timeline start are left out on purpose of the comparison: renaming or moving it does not change
// the source peaks.
std::string AudioWorkspaceOverview::reloadKey() const {
    const std::optional<TimelineClip> clip = store_->audioTargetClip();
    const MediaAsset* asset = assetOf(*store_->project, clip);
    std::string key = asset ? std::string(asset->path) : std::string();
    key += "|" + store_->session.toString() + "|" + (clip ? clip->id.toString() : std::string());
    key += "|" + decimal(clip ? clip->sourceIn : 0) + "|" + decimal(clip ? clip->duration : 0);
    key += "|" + decimal(clip ? clip->playbackRate.value_or(1) : 1);
    return key;
}

std::optional<double> AudioWorkspaceOverview::seekTime(const TimelineClip* clip, double x, double width) {
    if (!clip) return std::nullopt;
    // Below a width of 1 the division is skipped and x itself is clamped. For a clip at 10 s
    // lasting 4 s in an 800 pixel area, x 200 gives 0.25 and so 11 s; x -30 gives 10 s and x 900
    // gives 14 s.
    const double fraction = std::clamp(width < 1 ? x : x / width, 0.0, 1.0);
    return clip->start + fraction * clip->duration;
}

void AudioWorkspaceOverview::seekFromArea(double x) {
    const std::optional<TimelineClip> clip = store_->audioTargetClip();
    // The pointer refers to the local copy of the clip and is valid only during this call;
    // seekTime() does not keep it.
    const std::optional<double> time = seekTime(clip ? &*clip : nullptr, x, area_->width());
    if (time) store_->editorTransport().seek(*time, true);
}

void AudioWorkspaceOverview::storeChanged() {
    refreshHeader();
    reloadIfNeeded();
    area_->update();
}

void AudioWorkspaceOverview::refreshHeader() {
    const std::optional<TimelineClip> clip = store_->audioTargetClip();
    title_->setText(clip ? toQString(clip->name) : QString::fromUtf8(kNoClipTitle));
    time_->setText(QString::asprintf("%.2f s", *store_->playheadTime));
}

void AudioWorkspaceOverview::refreshTransport() {
    // Every rate other than 0 shows the pause icon, a negative one included.
    play_->setIcon(symbolIcon(*store_->shuttleRate == 0 ? "play.fill" : "pause.fill"));
}

void AudioWorkspaceOverview::reloadIfNeeded() {
    std::string key = reloadKey();
    // key_ starts empty, so the first call differs from whatever key is built and always goes on.
    if (key_ == key) return;
    key_ = std::move(key);
    // The request of the previous key is given up; its late answer is dropped by the generation.
    request_.cancel();
    request_ = {};
    // Raised before the early return below, so an answer still under way is also dropped when the
    // selection becomes empty.
    const int generation = ++generation_;
    waveform_.clear();
    failure_.reset();
    failureLabel_->hide();
    const std::optional<TimelineClip> clip = store_->audioTargetClip();
    const MediaAsset* asset = assetOf(*store_->project, clip);
    if (!clip || !asset) {
        // The abandoned request can no longer clear the loading state, because its callback
        // returns early, so it is cleared here.
        loading_ = false;
        progress_->hide();
        return;
    }
    // Set before the request is made: if the answer came during the call, setting it afterwards
    // would leave the indicator running.
    loading_ = true;
    progress_->show();
    std::weak_ptr<bool> alive = alive_;
    request_ = waveforms_->overviewLevels(
        std::filesystem::path(std::string(asset->path)), TimelineClipWaveform::sourceSlice(*clip),
        [this, alive, generation](AudioWaveformService::LevelsResult result) {
            // The token is tested first because generation_ is read through this, which is not
            // valid once the widget is gone.
            if (alive.expired() || generation != generation_) return;
            loading_ = false;
            progress_->hide();
            // A result with neither a value nor an error only ends the loading state, leaving the
            // waveform empty and no message shown.
            if (result.hasValue()) {
                waveform_ = std::move(result.value());
            } else if (result.hasError()) {
                failure_ = failureText(result);
                failureLabel_->setText(*failure_);
                failureLabel_->show();
            }
            area_->update();
        });
}

}  // namespace kavri
