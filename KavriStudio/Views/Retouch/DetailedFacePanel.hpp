#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Store/FaceAdjustmentControls.hpp"

class QButtonGroup;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class ContinuousSlider;
class StudioNumberField;
class StudioStore;

// One portrait amount: its label and typed value (× 100) above a slider.
class FaceSliderRow : public QWidget {
public:
    FaceSliderRow(const std::shared_ptr<StudioStore>& store, const QString& label, const QString& accessibleLabel, double lower,
                  QWidget* parent);
    void showValue(double value);
    ContinuousSlider* slider() const { return slider_; }
    StudioNumberField* field() const { return field_; }

private:
    StudioNumberField* field_;
    ContinuousSlider* slider_;
};

// The portrait values of what is being edited (the selected photo layer, clip or colour node),
// one category at a time, with an automatic setting, a comparison with the original and a reset.
class DetailedFacePanel : public QWidget {
public:
    using Category = face_controls::Category;
    using Amount = face_controls::Amount;
    using EyePair = face_controls::EyePair;

    explicit DetailedFacePanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    Category category() const { return category_; }
    void setCategory(Category category);
    QPushButton* automaticButton() const { return automatic_; }
    QPushButton* originalToggle() const { return original_; }
    QToolButton* resetButton() const { return reset_; }
    QPushButton* categoryButton(Category category) const;
    // The row of an amount on show (the left amount of a linked pair shows as "양쪽"); null when hidden.
    FaceSliderRow* row(Amount amount) const;
    QToolButton* linkButton(EyePair pair) const;

private:
    void rebuild();
    void refresh();
    FaceSliderRow* addRow(QVBoxLayout* layout, const QString& label, const QString& accessible, Amount amount,
                          std::optional<EyePair> linkedPair);

    std::shared_ptr<StudioStore> store_;
    Category category_ = Category::skin;
    QPushButton* automatic_ = nullptr;
    QPushButton* original_ = nullptr;
    QToolButton* reset_ = nullptr;
    QButtonGroup* categories_ = nullptr;
    QWidget* content_ = nullptr;
    std::map<Amount, FaceSliderRow*> rows_;
    std::map<EyePair, QToolButton*> links_;
    std::vector<bool> builtLinks_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
