/*
 * Builds the fixture for the inspector tests: a store, a widget over it, and small sample projects
 * to load. A test makes a PanelHarness, calls open() with a project and a tool name, sets the
 * selection, and pumps events before looking widgets up. Edits then go in through type() and
 * drag(), which act on real widgets, and results are read from the store, undoCount() or
 * valueText(). Looking anything up before open() would dereference a null panel.
 */
#pragma once

// A store with the real timeline edits, image engine and preset reader, and an inspector view over
// it, on the offscreen platform and a virtual-time main queue.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

#include "Views/Inspector/InspectorPanel.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Store/StoreImageServices.hpp"
#include "Store/StudioStore.hpp"
#include "support/ContinuousSliderPointer.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {

// Answers the store's file dialog without showing one: a test fills openChoice before it clicks,
// and an untouched list comes back empty.
struct PanelInterface : StoreInterfaceServices {
    std::vector<std::filesystem::path> openChoice;
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions&) override { return openChoice; }
};

// Member order matters: members are destroyed in reverse, so the panel goes before the store, and
// the store before the defaults, queue and folder declared above it.
struct PanelHarness {
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<PanelInterface> interface = std::make_shared<PanelInterface>();
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<QWidget> panel;

    PanelHarness() {
        StudioStore::Options options;
        options.services.interface = interface;
        options.services.imageEngine = std::make_shared<StoreImageEngineService>(ImageEngine::make());
        options.services.editor = std::make_shared<StoreApplicationEditorService>();
        // A plain pointer to a member, so the harness must keep the defaults alive as long as the
        // store.
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
    }

    // Opens the project on a tool and shows the view made by `make` (the inspector by default).
    void open(StudioProject project, const std::string& tab,
              const std::function<QWidget*(std::shared_ptr<StudioStore>)>& make = nullptr) {
        // The store is filled before the widget is made, so the widget's constructor already sees
        // the project and the tool.
        store->project = std::move(project);
        store->showingHome = false;
        store->inspectorTab = tab;
        store->inspectorOverview = false;
        panel.reset(make ? make(store) : new InspectorPanel(store));
        // A fixed size gives the sliders a width to be dragged in; drag() checks this.
        panel->resize(330, 1400);
        panel->show();
    }

    // Counts the steps of the project's current workspace, so switching workspace switches the
    // stack being counted. A workspace without an entry counts as 0. The store must hold a
    // project.
    std::size_t undoCount() const {
        auto it = store->workspaceHistory.undo.find(store->project->workspace);
        return it == store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }

    // A visible widget of type W by its accessible name (by dynamic type: not every widget
    // declares its own meta-object).
    template <class W>
    W* find(const QString& accessibleName) const {
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<W*>(w);
                found && w->accessibleName() == accessibleName && w->isVisibleTo(panel.get()))
                return found;
        return nullptr;
    }
    // A slider row carries its label as object name and holds a child label named "value". Without
    // a visible match the result is an empty string.
    QString valueText(const QString& sliderLabel) const {
        for (QWidget* block : panel->findChildren<QWidget*>(sliderLabel))
            if (auto* value = block->findChild<QLabel*>(QStringLiteral("value")); value && block->isVisibleTo(panel.get()))
                return value->text();
        return {};
    }
    // Replaces the field's whole text and commits it with Return. A failed ASSERT leaves this
    // helper but not the calling test, which goes on to its own checks.
    void type(const QString& field, const QString& text) {
        StudioNumberField* f = find<StudioNumberField>(field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Return);
        QApplication::processEvents();
    }
    // A drag of the slider through the given display values, as the pointer produces it.
    void drag(const QString& slider, std::initializer_list<double> values) {
        auto* s = find<ContinuousSlider>(slider);
        ASSERT_NE(s, nullptr) << slider.toStdString();
        // A slider no wider than its two thumb radii has no travel, so pointer positions could not
        // stand for different values.
        ASSERT_GT(s->width(), 2 * ContinuousSlider::kThumbRadius) << "the slider is laid out";
        dragSlider(s, values);
        QApplication::processEvents();
    }
};

// A 1920 by 1080 asset of 60 seconds. The path is made up, so a test that needs real pixels must
// replace it.
inline MediaAsset assetOf(MediaKind kind, const std::string& name) {
    MediaAsset a;
    a.kind = kind;
    a.name = Text(name);
    a.path = Text("/media/" + name);
    a.width = 1920;
    a.height = 1080;
    a.duration = 60;
    return a;
}

// Two clips end to end: a movie from 0 to 5 seconds and a photo from 5 to 9. Tests refer to them
// as clips 0 and 1.
inline StudioProject videoProject() {
    StudioProject p;
    p.workspace = Workspace::video;
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    p.frameRate = 30;
    MediaAsset movie = assetOf(MediaKind::video, "a.mov"), photo = assetOf(MediaKind::image, "b.jpg");
    p.assets = {movie, photo};
    TimelineClip a, b;
    a.assetID = movie.id;
    a.name = Text("인터뷰");
    a.duration = 5;
    b.assetID = photo.id;
    b.name = Text("사진");
    b.start = 5;
    b.duration = 4;
    p.clips = {a, b};
    return p;
}

// Two image layers with default adjustments, each on its own asset, for whichever workspace the
// test asks for.
inline StudioProject photoProject(Workspace workspace) {
    StudioProject p;
    p.workspace = workspace;
    MediaAsset a = assetOf(MediaKind::image, "a.jpg"), b = assetOf(MediaKind::image, "b.jpg");
    p.assets = {a, b};
    ImageLayer la, lb;
    la.assetID = a.id;
    la.name = Text("배경");
    lb.assetID = b.id;
    lb.name = Text("인물");
    p.layers = {la, lb};
    return p;
}

}  // namespace kavri::test
