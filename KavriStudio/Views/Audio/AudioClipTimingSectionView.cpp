/*
 * Shows start, source in point, length and track of the selected audio clip and writes changes
 * back through the store. refresh() loads the values and notes which clip and session they belong
 * to; commitTime() and chooseTrack() apply an entry only if that clip and session are still
 * current, and otherwise reload. The rows are tied together by index: kRows, fields_ and captured_
 * must keep the same order.
 */
#include "AudioClipTimingSectionView.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "AudioEffectControlsView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Pairs a row's label with the clip member it edits, so building, loading and committing can share
// one table.
struct TimingRow {
    const char* label;
    double TimelineClip::*field;
};
const TimingRow kRows[] = {{"시작", &TimelineClip::start}, {"원본 In", &TimelineClip::sourceIn}, {"길이", &TimelineClip::duration}};

}  // namespace

// Gives a copy of the selected clip, or nothing if the workspace has no timeline, no clip is
// selected or the clip is not audio. Every edit asks again here instead of relying on what was
// last displayed.
std::optional<TimelineClip> AudioClipTimingSection::editedClip(const StudioStore& store) {
    const StudioProject& project = *store.project;
    if (!usesTimeline(project.workspace)) return std::nullopt;
    const TimelineClip* clip = store.selectedTimelineClip();
    if (!clip || project.mediaRole(*clip) != TimelineMediaRole::audio) return std::nullopt;
    return *clip;
}

// Audio that shares its link with no other clip may be as short as 1/60000 s. A linked clip is
// held to one project frame, for example 1/30 s at 30 fps. A link id that no other clip carries
// still counts as independent, and a frame rate below 1 is treated as 1.
double AudioClipTimingSection::minimumDuration(const StudioStore& store, const TimelineClip& clip) {
    const StudioProject& project = *store.project;
    bool independent = project.mediaRole(clip) == TimelineMediaRole::audio;
    if (independent && clip.linkID)
        for (const TimelineClip& other : project.clips)
            if (other.id != clip.id && other.linkID == clip.linkID) independent = false;
    if (independent) return 1.0 / 60000;
    return 1.0 / static_cast<double>(std::max<std::int64_t>(project.frameRate, 1));
}

AudioClipTimingSection::AudioClipTimingSection(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    group_ = new AudioDisclosureView(QStringLiteral("클립"), QStringLiteral("타임라인 시작·원본 In·길이"), false, this);
    group_->content()->setContentsMargins(0, 10, 0, 0);
    group_->content()->setSpacing(10);
    layout->addWidget(group_);
    for (const TimingRow& r : kRows) {
        auto* row = new QWidget(group_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        const QString name = QString::fromUtf8(r.label);
        h->addWidget(studioLabel(name, 12.5, QFont::Normal, StudioPalette::primaryText(), row));
        h->addStretch(1);
        auto* number = new StudioNumberField(3, row);
        number->setFixedWidth(90);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setFont(studioFont(12.5));
        number->setAccessibleName(QStringLiteral("오디오 클립 ") + name);
        // Taken before the push_back below, so it equals the position this field is about to get.
        const int index = static_cast<int>(fields_.size());
        number->onCommit = [this, index](double v) { commitTime(index, v); };
        h->addWidget(number);
        h->addWidget(studioLabel(QStringLiteral("초"), 12.5, QFont::Normal, StudioPalette::secondaryText(), row));
        group_->content()->addWidget(row);
        fields_.push_back(number);
        // Starts without a clip, which makes commitTime() refuse an entry until refresh() has
        // filled in the real one.
        captured_.emplace_back(std::nullopt, store_->session);
    }
    auto* trackRow = new QWidget(group_);
    auto* h = new QHBoxLayout(trackRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(studioLabel(QStringLiteral("트랙"), 12.5, QFont::Normal, StudioPalette::primaryText(), trackRow));
    h->addStretch(1);
    track_ = new QComboBox(trackRow);
    track_->setAccessibleName(QStringLiteral("트랙"));
    // The item data is the track number counted from 0, while the label counts from 1: A1 carries
    // 0 and A16 carries 15.
    for (int i = 0; i < 16; ++i) track_->addItem(QString::asprintf("A%d", i + 1), i);
    QObject::connect(track_, &QComboBox::activated, this, [this](int index) {
        if (!refreshing_) chooseTrack(track_->itemData(index).toInt());
    });
    h->addWidget(track_);
    group_->content()->addWidget(trackRow);

    const auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    refresh();
}

// Uses the clip and session noted for this row, not the current selection. If a number is typed
// for one clip and another is selected before it commits, the ids differ and the entry is dropped
// instead of changing the new clip. The noted values are copied first because refresh() can
// overwrite them.
void AudioClipTimingSection::commitTime(int row, double value) {
    const auto& [capturedClip, capturedSession] = captured_.at(static_cast<std::size_t>(row));
    const std::optional<Uuid> expected = capturedClip;
    const Uuid session = capturedSession;
    const auto field = kRows[row].field;
    if (!std::isfinite(value) || *store_->isBusy || store_->session != session) return refresh();
    const std::optional<TimelineClip> clip = editedClip(*store_);
    if (!expected || !clip || clip->id != *expected) return refresh();
    // Start and source in point stop at 0 and the length at its minimum: on a linked clip at 30
    // fps, a typed 0.01 s becomes about 0.033 s.
    const double lower = field == &TimelineClip::duration ? minimumDuration(*store_, *clip) : 0.0;
    store_->setSelectedClipTiming(field, TimelineEditTimingPolicy::independentAudioSeconds, std::max(value, lower));
    refresh();
}

// Refused choices end in refresh(), which sets the picker back to the clip's real track.
void AudioClipTimingSection::chooseTrack(int track) {
    if (track < 0 || track > 15 || *store_->isBusy || store_->session != session_) return refresh();
    const std::optional<TimelineClip> clip = editedClip(*store_);
    if (!clip_ || !clip || clip->id != *clip_) return refresh();
    store_->moveClipToTrack(*clip_, track);
    refresh();
}

void AudioClipTimingSection::refresh() {
    refreshing_ = true;
    const std::optional<TimelineClip> clip = editedClip(*store_);
    clip_ = clip ? std::optional<Uuid>(clip->id) : std::nullopt;
    session_ = store_->session;
    setVisible(clip.has_value());
    group_->setEnabled(!*store_->isBusy);
    // A field with focus keeps the clip it was noted for, since its text may have been typed for
    // that clip. The others move on to the current selection.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!fields_[i]->hasFocus()) captured_[i] = {clip_, session_};
    if (clip) {
        for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->setValue((*clip).*kRows[i].field);
        // The clamp keeps the index within the picker's 16 entries.
        track_->setCurrentIndex(static_cast<int>(std::clamp<std::int64_t>(clip->track, 0, 15)));
    }
    refreshing_ = false;
}

}  // namespace kavri
