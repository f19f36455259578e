#pragma once

#include <QFrame>
#include <QPushButton>

#include <memory>
#include <optional>
#include <vector>

#include "Media/SourceSignalInfoModel.hpp"
#include "Platform/Foundation/Signal.hpp"

class QGridLayout;
class QLabel;

namespace kavri {

class StudioStore;

// The comparison of a video file's stated signal tags with the project's output signal: one column
// for the source ("원본", "미지정" where the file states nothing) and one for the project.
class SourceSignalInfoView : public QFrame {
public:
    SourceSignalInfoView(const MediaAsset& asset, VideoColorMode outputMode, QWidget* parent = nullptr,
                         SourceSignalInfoReader& reader = SourceSignalInfoReader::shared());
    ~SourceSignalInfoView() override;

    static QString signalLabel(const std::optional<std::string>& tag);
    static QString rangeLabel(const std::optional<bool>& fullRange);
    static QString bitsLabel(const std::optional<int>& bits);
    // One cell of the source column: the descriptors' labels, repeats dropped, joined with " / ".
    static QString joinedLabels(const std::vector<QString>& labels);

    SourceSignalInfoModel& model() { return model_; }
    // The text of a grid cell (row 0 is the header), empty when absent.
    QString cell(int row, int column) const;
    int rowCount() const;
    QString footerCodecs() const;
    QString footerTracks() const;

private:
    void rebuild();

    MediaAsset asset_;
    VideoColorMode outputMode_;
    SourceSignalInfoModel model_;
    QWidget* body_ = nullptr;
    std::vector<std::vector<QLabel*>> cells_;
    QLabel* codecs_ = nullptr;
    QLabel* tracks_ = nullptr;
    QLabel* error_ = nullptr;
    std::vector<Connection> connections_;
};

// "원본 신호…": opens the comparison for the selected video (the selected clip's, else the library's
// selection) in a popup under the button; disabled without a selected video.
class SourceSignalInfoButton : public QPushButton {
public:
    SourceSignalInfoButton(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~SourceSignalInfoButton() override;
    std::optional<MediaAsset> selectedVideoAsset() const;
    SourceSignalInfoView* popover() const { return popover_; }
    void present();

private:
    void refresh();
    std::shared_ptr<StudioStore> store_;
    SourceSignalInfoView* popover_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
