/*
 * Keeps a combo box of sixteen track names in step with one clip. Each project or busy change runs
 * refresh(), which sets the box again from the store, and a pick goes to the store without
 * changing the clip here.
 */
#include "TimelineTrackControlView.hpp"

#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

TimelineTrackControlView::TimelineTrackControlView(std::shared_ptr<StudioStore> store, Uuid clipID, QWidget* parent)
    : QComboBox(parent), store_(std::move(store)), clipID_(clipID) {
    setFont(studioFont(12.5));
    setAccessibleName(QStringLiteral("트랙"));
    setToolTip(QStringLiteral("트랙"));
    // activated comes from the user's picks, not from setCurrentIndex; the row picked, counted
    // from 0, is the track number passed on.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!refreshing_) store_->moveClipToTrack(clipID_, index);
    });
    connections_.push_back(store_->project.subscribe([this](const auto&) { refresh(); }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { refresh(); }));
    refresh();
}

void TimelineTrackControlView::refresh() {
    refreshing_ = true;
    const StudioProject& project = *store_->project;
    const TimelineClip* clip = nullptr;
    for (const TimelineClip& c : project.clips)
        if (c.id == clipID_) clip = &c;
    setVisible(clip != nullptr);
    if (clip) {
        QString prefix = project.mediaRole(*clip) == TimelineMediaRole::audio ? QStringLiteral("A") : QStringLiteral("V");
        // The items are rebuilt when they are missing or the clip's letter differs; otherwise just
        // the selection moves.
        if (count() != 16 || itemText(0) != prefix + QStringLiteral("1")) {
            clear();
            for (int track = 0; track < 16; ++track) addItem(prefix + QString::number(track + 1), track);
        }
        // A track outside 0…15 selects nothing.
        setCurrentIndex(clip->track >= 0 && clip->track < 16 ? static_cast<int>(clip->track) : -1);
        setEnabled(!*store_->isBusy);
    }
    refreshing_ = false;
}

}  // namespace kavri
