#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Foundation/Signal.hpp"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QProgressBar;

namespace kavri {

class PhotoTextApply;
class StudioStore;

// The sheet in which a text is typed and styled and applied to the photo: given no layer it adds
// a new text layer, given a text layer it edits that layer's text. The preview shows the text at
// the photo canvas's aspect; "적용" renders it into a picture of its own and stores the layer as
// one undo step, "중단" stops a running apply, "닫기" (Escape) closes without applying.
class PhotoTextEditor : public QDialog {
public:
    PhotoTextEditor(std::shared_ptr<StudioStore> store, std::optional<Uuid> layerID, QWidget* parent = nullptr);
    ~PhotoTextEditor() override;

    // Opens the sheet on `window`; none when the window already shows a sheet. It deletes itself
    // when closed.
    static PhotoTextEditor* present(std::shared_ptr<StudioStore> store, std::optional<Uuid> layerID, QWidget* window);

    const CaptionStyle& style() const { return style_; }
    void setStyle(const CaptionStyle& style);
    bool isApplying() const { return applying_; }
    std::optional<std::string> failure() const { return failure_; }
    void apply();
    void stop();

    QPlainTextEdit* textField() const { return text_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* closeButton() const { return close_; }
    QLabel* preview() const { return preview_; }
    QLabel* failureLabel() const { return failureLabel_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeControls();
    void showStyle();
    void updateState();
    void updatePreview();
    CaptionTypography typography() const { return style_.typography.value_or(CaptionTypography{}); }
    void editTypography(const std::function<void(CaptionTypography&)>& change);

    std::shared_ptr<StudioStore> store_;
    std::optional<Uuid> layerID_;
    Uuid session_;
    CaptionStyle style_;
    bool applying_ = false;
    std::optional<std::string> failure_;
    std::shared_ptr<PhotoTextApply> task_;

    QLabel* preview_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    QDoubleSpinBox* bottom_ = nullptr;
    QComboBox* alignment_ = nullptr;
    QComboBox* weight_ = nullptr;
    QCheckBox* background_ = nullptr;
    QCheckBox* outline_ = nullptr;
    QCheckBox* shadow_ = nullptr;
    QPushButton* fill_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* close_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
