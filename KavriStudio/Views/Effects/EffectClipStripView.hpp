#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Media/ThumbnailService.hpp"
#include "Model/MediaAsset.hpp"
#include "Model/TimelineClip.hpp"
#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QScrollArea;

namespace kavri {

class EffectClipDropTarget;
class StudioStore;

// One shot of the strip: its picture (a thumbnail of the clip's asset, or its kind's symbol), its
// number, kind, duration and name. Selected when it is the current shot. A click selects the shot;
// an effect dragged onto it is added to its clip.
class EffectClipTileView : public QAbstractButton {
public:
    // What the picture shows; a new request loads the picture again.
    struct Request {
        Uuid id;
        std::string path;
        std::optional<Bytes> bookmark;
        std::optional<CaptionStyle> caption;
        double sourceTime = 0;
        friend bool operator==(const Request&, const Request&) = default;
    };

    EffectClipTileView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~EffectClipTileView() override;

    // The shot as of this rendering of the strip.
    void setShot(const TimelineClip& clip, const std::optional<MediaAsset>& asset, int ordinal, bool selected);

    const TimelineClip& clip() const { return clip_; }
    int ordinal() const { return ordinal_; }
    bool isSelectedShot() const { return selected_; }
    // "textformat" for captions and titles, "slider.horizontal.3" for adjustment layers, "film"
    // for movies, "photo" otherwise.
    const char* symbol() const;
    // The asset's time whose picture is shown: the in point of a movie, 0 for anything else.
    double sourceTime() const;
    std::optional<Request> request() const;
    const std::optional<Request>& loadedRequest() const { return loaded_; }
    const QImage& picture() const { return picture_; }
    EffectClipDropTarget* dropTarget() const { return drop_; }

    QSize sizeHint() const override { return {118, 84}; }

    static constexpr int kPictureSide = 160;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void loadPicture();

    std::shared_ptr<StudioStore> store_;
    TimelineClip clip_;
    std::optional<MediaAsset> asset_;
    int ordinal_ = 0;
    bool selected_ = false;
    Uuid session_;
    std::optional<Request> loaded_;
    QImage picture_;
    std::optional<dispatch::Task<Thumbnail>> task_;
    EffectClipDropTarget* drop_ = nullptr;
};

// The band of shot tiles under "작업 샷" at the bottom of the effect workspace: the shots in their
// order, the current one marked and scrolled to the centre.
class EffectClipStripView : public QWidget {
public:
    explicit EffectClipStripView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~EffectClipStripView() override;

    // The tiles made so far (those that have been in view), in shot order.
    std::vector<EffectClipTileView*> tiles() const { return tiles_; }
    EffectClipTileView* tile(const Uuid& clipID) const;
    QLabel* countLabel() const { return count_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place(EffectClipTileView* tile, int index);
    void makeVisibleTiles();
    void scrollToCurrent();

    std::shared_ptr<StudioStore> store_;
    QLabel* count_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    std::vector<TimelineClip> shots_;
    std::vector<EffectClipTileView*> tiles_;
    std::optional<Uuid> current_;
    std::optional<Uuid> shownCurrent_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
