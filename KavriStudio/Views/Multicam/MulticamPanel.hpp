#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class ContinuousSlider;
class MulticamController;
class MulticamPreviewStageView;

// The content of the multicam window, top to bottom: the angle menu, the fixed-audio picker and
// the preparation buttons; one row per chosen angle with its In, Out and offset; the fixed audio's
// own range when it is not an angle; the preview stage; play, position, time, cut count and
// clearing; the start, tracks and apply; and the one message. It keeps no state: every control
// shows the controller and every edit writes it or calls one of its operations.
class MulticamPanel : public QWidget {
public:
    explicit MulticamPanel(std::shared_ptr<MulticamController> controller, QWidget* parent = nullptr);
    ~MulticamPanel() override;

    // For tests and screenshots.
    QToolButton* angleMenuButton() const { return angleMenu_; }
    QComboBox* audioPicker() const { return audioPicker_; }
    QPushButton* syncButton() const { return syncButton_; }
    QPushButton* prepareButton() const { return prepareButton_; }
    QToolButton* playButton() const { return playButton_; }
    ContinuousSlider* positionSlider() const { return slider_; }
    QLabel* timeLabel() const { return timeLabel_; }
    QLabel* cutCountLabel() const { return cutCount_; }
    QToolButton* clearCutsButton() const { return clearCuts_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* applyButton() const { return applyButton_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QWidget* audioRangeRow() const { return audioRangeRow_; }
    MulticamPreviewStageView* stage() const { return stage_; }
    // The In, Out and offset fields of an angle row, by row.
    struct AngleRow {
        Uuid assetID;
        QWidget* row;
        QLineEdit* in;
        QLineEdit* out;
        QLineEdit* offset;
        QLabel* warning;
    };
    const std::vector<AngleRow>& angleRows() const { return rows_; }

    // The text of a number field: three fraction digits in the locale's form, with its grouping.
    static QString numberText(double value);

private:
    void refresh();
    void refreshTransport();
    void rebuildRows();
    void fillAngleMenu();
    QWidget* rangeFields(const Uuid& assetID, QWidget* parent, std::vector<QWidget*>& fields, QLineEdit** in,
                         QLineEdit** out, bool plainLabels);

    std::shared_ptr<MulticamController> controller_;
    QVBoxLayout* column_;
    QWidget* header_;
    QToolButton* angleMenu_;
    QComboBox* audioPicker_;
    QPushButton* syncButton_;
    QPushButton* prepareButton_;
    QWidget* angleList_;
    QVBoxLayout* angleColumn_;
    QWidget* audioRangeRow_ = nullptr;
    QLineEdit* audioIn_ = nullptr;
    QLineEdit* audioOut_ = nullptr;
    MulticamPreviewStageView* stage_;
    QToolButton* playButton_;
    ContinuousSlider* slider_;
    QLabel* timeLabel_;
    QLabel* cutCount_;
    QToolButton* clearCuts_;
    QLineEdit* startField_;
    QComboBox* videoTrackPicker_;
    QComboBox* audioTrackPicker_;
    QPushButton* cancelButton_;
    QPushButton* applyButton_;
    QLabel* errorLabel_;
    std::vector<AngleRow> rows_;
    std::vector<Uuid> shownRowIDs_;
    std::optional<Uuid> shownAudioRangeID_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
