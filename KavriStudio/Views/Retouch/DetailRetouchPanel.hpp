/*
 * Declares the retouch section of the inspector and the slider row it is built from. The panel
 * shares ownership of the store, whose published values drive its private refresh, while the
 * widgets are Qt children that the accessors expose without giving up ownership. Expansion and the
 * eye count are state of the panel itself: setAdvanced changes the first and thereby starts or
 * drops the work behind the second.
 */
#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ImageEngine/FrequencyRetouchEngine.hpp"
#include "Media/ThumbnailService.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Store/DetailRetouchControls.hpp"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace kavri {

class ContinuousSlider;
class StudioStore;

// A labelled slider with its value text on the right, above the slider.
class RetouchSliderRow : public QWidget {
public:
    RetouchSliderRow(const std::shared_ptr<StudioStore>& store, const QString& label, const QString& accessibleLabel,
                     double lower, double upper, QWidget* parent);
    // Replaces slider position and text together; the text is shown as given, without a check
    // against the value.
    void showValue(double value, const QString& text);
    // The panel attaches its handlers here through onValue and, for the eye rows,
    // onEditingChanged.
    ContinuousSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return value_; }

private:
    QLabel* value_;
    ContinuousSlider* slider_;
};

// The inspector's precision retouch section of the selected photo layer: the retouch brush (mode,
// on or off, automatic or picked source, radius, strength, hardness, the frequency bands), the
// layer's stroke count with a reset, and the whites and irises of the detected eyes.
class DetailRetouchPanel : public QWidget {
public:
    explicit DetailRetouchPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    QLabel* scopeLabel() const { return scope_; }
    QComboBox* modePicker() const { return mode_; }
    QCheckBox* brushToggle() const { return brush_; }
    QCheckBox* autoSourceToggle() const { return autoSource_; }
    QPushButton* sourceButton() const { return source_; }
    QLabel* sourceStatus() const { return sourceStatus_; }
    RetouchSliderRow* radiusRow() const { return radius_; }
    RetouchSliderRow* strengthRow() const { return strength_; }
    RetouchSliderRow* hardnessRow() const { return hardness_; }
    QWidget* frequencyGroup() const { return frequency_; }
    RetouchSliderRow* separationRow() const { return separation_; }
    QLabel* strokeCount() const { return strokeCount_; }
    QPushButton* clearButton() const { return clear_; }
    QToolButton* eyeDisclosure() const { return disclosure_; }
    QLabel* eyeStatus() const { return eyeStatus_; }
    // Throws std::out_of_range for a field that has no row.
    RetouchSliderRow* eyeRow(retouch_controls::EyeField field) const { return eyeRows_.at(field); }
    QCheckBox* compareToggle() const { return compare_; }

    bool advanced() const { return advanced_; }
    void setAdvanced(bool expanded);
    // Empty while collapsed, while counting and after a failure; 0 means that counting finished
    // and found no eyes.
    std::optional<int> eyeCount() const { return eyeCount_; }

private:
    void refresh();
    void refreshEyeCount();

    std::shared_ptr<StudioStore> store_;
    bool advanced_ = false;
    std::optional<int> eyeCount_;
    // Layer id and expansion state of the latest run, used to recognise a repeated request.
    std::string eyeCountIdentity_;
    // At most one of the two steps is pending: the thumbnail's callback clears its own task before
    // it starts detection.
    std::optional<dispatch::Task<Thumbnail>> thumbnailTask_;
    std::optional<dispatch::Task<int>> detectionTask_;

    QLabel* scope_ = nullptr;
    QComboBox* mode_ = nullptr;
    QCheckBox* brush_ = nullptr;
    QCheckBox* autoSource_ = nullptr;
    QWidget* sourceArea_ = nullptr;
    QPushButton* source_ = nullptr;
    QLabel* sourceStatus_ = nullptr;
    RetouchSliderRow* radius_ = nullptr;
    RetouchSliderRow* strength_ = nullptr;
    RetouchSliderRow* hardness_ = nullptr;
    QWidget* frequency_ = nullptr;
    QButtonGroup* previews_ = nullptr;
    RetouchSliderRow* separation_ = nullptr;
    QLabel* strokeCount_ = nullptr;
    QPushButton* clear_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QWidget* eyeContent_ = nullptr;
    QLabel* eyeStatus_ = nullptr;
    // Filled once in the constructor; the rows belong to eyeContent_ as their Qt parent.
    std::map<retouch_controls::EyeField, RetouchSliderRow*> eyeRows_;
    QCheckBox* compare_ = nullptr;
    // The subscribed callbacks capture this. Being the last member, the vector is destroyed before
    // the other members those callbacks use.
    std::vector<Connection> connections_;
};

}  // namespace kavri
