#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "Captions/CaptionStyle.hpp"
#include "Captions/CaptionTypographyFields.hpp"
#include "Platform/Dispatch/LatestWinsWorker.hpp"
#include "Platform/Imaging/Bitmap.hpp"

namespace kavri {

// What a style looks like on its whole canvas, reduced to at most 640 pixels on the longer side,
// drawn by the caption renderer on a dark frame of the canvas's proportions, centred in the view
// (frameRect). A style that cannot be drawn shows the renderer's message instead. It renders off
// the main thread, only when the style's coding, the canvas size or the text-layer flag change,
// and drops a result that a newer change overtook; while a render runs the previous picture stays.
class CaptionStylePreviewView : public QWidget {
public:
    CaptionStylePreviewView(const CaptionStyle& style, std::int64_t canvasWidth, std::int64_t canvasHeight,
                            bool forTextLayer, QWidget* parent = nullptr);
    ~CaptionStylePreviewView() override;

    void show(const CaptionStyle& style, std::int64_t canvasWidth, std::int64_t canvasHeight, bool forTextLayer);

    const QImage& image() const { return image_; }
    const std::optional<std::string>& failure() const { return failure_; }
    // Where the canvas is drawn: the largest rectangle of its proportions inside the view, centred.
    QRect frameRect() const;
    // Renders started since the view was made (a style equal to the shown one starts none).
    int renders() const { return renders_; }

    // The key that decides when to render again.
    struct Identity {
        std::string data;  // the style's JSON coding; empty when it cannot be coded
        std::int64_t width = 0;
        std::int64_t height = 0;
        bool photo = false;
        friend bool operator==(const Identity&, const Identity&) = default;
    };

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Request {
        CaptionStyle style;
        CaptionPreviewSize size;
        bool forTextLayer = false;
    };
    void refresh();

    CaptionStyle style_;
    std::int64_t canvasWidth_ = 0;
    std::int64_t canvasHeight_ = 0;
    bool forTextLayer_ = false;
    std::optional<Identity> identity_;
    QImage image_;
    std::optional<std::string> failure_;
    int renders_ = 0;
    std::unique_ptr<dispatch::LatestWinsWorker<Request, imaging::Bitmap>> worker_;
};

}  // namespace kavri
