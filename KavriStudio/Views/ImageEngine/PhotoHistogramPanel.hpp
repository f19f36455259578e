#pragma once

#include <QPainterPath>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "ImageEngine/PhotoMetadataReader.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The RGB histogram of the edited photo, drawn from the store's snapshot: three channels screened
// over each other on one shared scale, with a quarter grid.
class PhotoHistogramView : public QWidget {
public:
    explicit PhotoHistogramView(QWidget* parent = nullptr);
    void setSnapshot(std::optional<PhotoHistogramSnapshot> snapshot);
    QSize sizeHint() const override { return {240, 88}; }

    // The largest bin over the three channels, at least 1: the height every channel is scaled to.
    static double peak(const PhotoHistogramSnapshot& snapshot);
    // The closed outline of one channel's 256 bins over a canvas of `size` (empty for another count).
    static QPainterPath channelPath(const std::vector<std::uint32_t>& bins, double peak, QSizeF size);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<PhotoHistogramSnapshot> snapshot_;
};

// The histogram creative panel: the RGB histogram of the edited result (its section's open state
// is the store's photoHistogramVisible) and the source file's photo facts, read off the main
// thread for the selected layer's asset; a read for a previous selection is dropped.
class PhotoHistogramPanel : public QWidget {
public:
    explicit PhotoHistogramPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    QToolButton* histogramToggle() const { return histogramToggle_; }
    QToolButton* informationToggle() const { return informationToggle_; }
    PhotoHistogramView* histogramView() const { return histogram_; }
    // The text shown instead of the drawing ("" while the drawing shows).
    QString histogramMessage() const;
    // The rows of the photo information section, top to bottom.
    QStringList informationRows() const;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    struct MetadataRequest {
        Uuid id;
        std::string path;
        std::optional<Bytes> bookmark;
        friend bool operator==(const MetadataRequest&, const MetadataRequest&) = default;
    };
    std::optional<MetadataRequest> currentRequest() const;
    void showHistogram();
    void restartMetadata();
    void showInformation();

    std::shared_ptr<StudioStore> store_;
    QToolButton* histogramToggle_ = nullptr;
    QWidget* histogramContent_ = nullptr;
    PhotoHistogramView* histogram_ = nullptr;
    QLabel* histogramMessage_ = nullptr;
    QToolButton* informationToggle_ = nullptr;
    QWidget* informationContent_ = nullptr;
    QVBoxLayout* informationRows_ = nullptr;
    std::optional<PhotoMetadata> metadata_;
    bool metadataUnavailable_ = false;
    bool metadataRequested_ = false;  // while shown
    bool started_ = false;            // a read was started for request_
    std::optional<MetadataRequest> request_;
    dispatch::Task<PhotoMetadata> metadataTask_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
