#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Layers/ImageLayerStyles.hpp"
#include "Platform/Foundation/Signal.hpp"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The sheet in which the layer style of one photo layer is edited: a header with the layer's name
// and "미리보기" (the whole style on or off), the eight sections on the left, each effect with its
// switch, the shown section's controls on the right, and "초기화" and "완료" below. Every change
// is written to the project at once (one undo step; a slider drag is one step), so the canvas
// shows the styled layer; the controls always show the stored style. Bound to the document
// session it was opened in: once the window holds another document nothing changes any more.
class LayerStyleEditor : public QDialog {
public:
    enum class Section { blending, stroke, dropShadow, innerShadow, outerGlow, innerGlow, color, gradient };
    static constexpr Section kSections[] = {Section::blending,   Section::stroke,    Section::dropShadow, Section::innerShadow,
                                            Section::outerGlow,  Section::innerGlow, Section::color,      Section::gradient};
    static const char* title(Section section);
    static std::optional<Section> sectionNamed(std::string_view title);

    LayerStyleEditor(std::shared_ptr<StudioStore> store, const Uuid& layerID, const Uuid& session, QWidget* parent = nullptr);
    ~LayerStyleEditor() override;

    // Opens the sheet for the layer on `window`, on its first section; none when `window` already
    // shows a sheet. The sheet deletes itself when closed.
    static LayerStyleEditor* present(std::shared_ptr<StudioStore> store, const Uuid& layerID, QWidget* window);

    ImageLayerStyles currentStyles() const;
    void updateStyles(const std::function<void(ImageLayerStyles&)>& mutation);
    using Field = std::function<double&(ImageLayerStyles&)>;
    // Stores value ÷ scale in the field.
    void setStyleValue(double value, const Field& field, double scale);
    void resetStyles();
    void selectSection(Section section);
    Section section() const { return section_; }

    // The controls, for tests and the screenshots.
    QCheckBox* previewSwitch() const { return preview_; }
    QCheckBox* sectionSwitch(Section section) const;
    QPushButton* resetButton() const { return reset_; }
    QPushButton* doneButton() const { return done_; }
    QWidget* pane() const { return pane_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildPane();
    void refresh();
    QWidget* colourWell(const std::function<RGBColor(const ImageLayerStyles&)>& get,
                        const std::function<void(ImageLayerStyles&, const RGBColor&)>& set, QWidget* parent);

    std::shared_ptr<StudioStore> store_;
    Uuid layerID_;
    Uuid session_;
    Section section_ = Section::blending;
    QLabel* layerName_ = nullptr;
    QCheckBox* preview_ = nullptr;
    std::vector<QCheckBox*> switches_;
    std::vector<QPushButton*> buttons_;
    std::vector<QWidget*> sectionRows_;
    QScrollArea* scroll_ = nullptr;
    QWidget* pane_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* done_ = nullptr;
    std::vector<std::function<void()>> refreshers_;
    ImageLayerStyles builtFrom_;  // the stored style the pane's ranges and stops were made for
    std::vector<Connection> connections_;
};

}  // namespace kavri
