/*
 * Checks how a media row's drag layer turns raw pointer, key and double-click events into
 * selecting, opening, reordering or dropping on the timeline. RecordingTargets answers the
 * process-wide drop targets, and Rows lays two rows under each other so that a drag from the first
 * can land on the second. A press only arms the layer; the distance travelled decides between a
 * click and a drag, and where the pointer is decides between a reorder and a timeline drop. The
 * targets must be installed before the events are sent, and in these tests they outlive the rows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "PointerInput.hpp"
#include "Views/Media/MediaDragSourceView.hpp"
#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {
namespace {

using test::sendPointer;

// Every drop target the drag may ask, recording what it was asked.
struct RecordingTargets {
    int hovers = 0;
    int clears = 0;
    std::vector<MediaTimelinePayload> drops;
    // Answers the hover only; performNativeDrop below reports success whatever this says.
    bool accepts = true;
    RecordingTargets() {
        NativeDropTargets& t = nativeDropTargets();
        t.updateNativeHover = [this](const MediaTimelinePayload&, const QPoint&) {
            ++hovers;
            return accepts;
        };
        t.performNativeDrop = [this](const MediaTimelinePayload& p, const QPoint&) {
            drops.push_back(p);
            return true;
        };
        t.clearPlacements = [this] { ++clears; };
    }
    // Replaces the record with an empty one, so no lambda pointing to this dead object is left for
    // the next test.
    ~RecordingTargets() { nativeDropTargets() = NativeDropTargets{}; }
};

MediaTimelinePayload payloadOf(const Uuid& project, const Uuid& asset) {
    return {project, asset, Uuid::random(), Workspace::video, "/media/a.mov", std::nullopt};
}

// A window with two rows of 200 × 40, each with its drag layer.
struct Rows {
    // First member, so it is destroyed last and takes the rows and their layers with it; the
    // arrays below only point to them.
    QWidget window;
    QWidget* rows[2];
    MediaDragSourceView* layers[2];
    int selects[2] = {0, 0};
    int opens[2] = {0, 0};
    std::vector<std::pair<int, bool>> reorders;  // row that was asked, after
    Uuid project = Uuid::random();
    MediaTimelinePayload payloads[2];

    Rows() {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // With no margins and no spacing row 1 starts exactly at y = 40 of row 0's layer, which
        // the reorder cases count on.
        column->setSpacing(0);
        const Uuid session = Uuid::random();
        for (int i = 0; i < 2; ++i) {
            rows[i] = new QWidget(&window);
            rows[i]->setFixedSize(200, 40);
            column->addWidget(rows[i]);
            layers[i] = new MediaDragSourceView(rows[i]);
            layers[i]->setGeometry(0, 0, 200, 40);
            payloads[i] = payloadOf(project, Uuid::random());
            payloads[i].documentSessionID = session;
            MediaDragSourceView::Configuration c;
            c.payload = payloads[i];
            c.title = QStringLiteral("클립 %1").arg(i);
            // i is captured by value because the callbacks run long after the loop; this ties them
            // to a Rows that stays where it was built.
            c.select = [this, i] { ++selects[i]; };
            c.openSource = [this, i] { ++opens[i]; };
            c.reorder = [this, i](const MediaTimelinePayload&, bool after) { reorders.emplace_back(i, after); };
            layers[i]->configure(c);
        }
        window.move(100, 100);
        window.show();
    }
    MediaDragSourceView& layer(int i) { return *layers[i]; }
};

// The limit counts as reached at exactly 5. Moving by (3, 3) is about 4.2 points and stays a
// click; (3, 4) is exactly 5 and drags. A drag once begun stays one even when the pointer returns
// to its start, and a click also needs the release to be inside the row.
TEST(MediaDragSourceView, TellsAClickFromADragByFivePoints) {
    struct Case {
        const char* why;
        bool enabled;
        QPoint press;
        std::vector<QPoint> moves;
        QPoint release;
        int selects;
        int drops;
    };
    for (const Case& c : std::vector<Case>{
             {"a release within 5 points selects", true, {10, 10}, {{13, 13}}, {13, 13}, 1, 0},
             {"once 5 points away the drag began and the release drops", true, {10, 10}, {{13, 14}}, {10, 10}, 0, 1},
             {"a release 5 points away without a move drags and drops at once", true, {10, 10}, {}, {13, 14}, 0, 1},
             {"a release near the start but outside the row selects nothing", true, {1, 1}, {}, {-2, -2}, 0, 0},
             {"a disabled row never drags; a near release still selects", false, {10, 10}, {{60, 10}}, {12, 12}, 1, 0},
         }) {
        SCOPED_TRACE(c.why);
        RecordingTargets targets;
        Rows rows;
        MediaDragSourceView::Configuration config = rows.layer(0).configuration();
        config.enabled = c.enabled;
        rows.layer(0).configure(config);
        sendPointer(rows.layer(0), QEvent::MouseButtonPress, c.press);
        for (QPoint move : c.moves) sendPointer(rows.layer(0), QEvent::MouseMove, move);
        sendPointer(rows.layer(0), QEvent::MouseButtonRelease, c.release);
        EXPECT_EQ(rows.selects[0], c.selects);
        EXPECT_EQ(static_cast<int>(targets.drops.size()), c.drops);
        EXPECT_FALSE(isNativeDragActive());
        EXPECT_FALSE(rows.layer(0).isDragging());
    }
}

TEST(MediaDragSourceView, ShowsTheFollowingLabelAndEndsCleanlyOnEscape) {
    RecordingTargets targets;
    Rows rows;
    sendPointer(rows.layer(0), QEvent::MouseButtonPress, {10, 10});
    sendPointer(rows.layer(0), QEvent::MouseMove, {150, 300});  // off the rows, over the timeline
    ASSERT_TRUE(rows.layer(0).isDragging());
    EXPECT_TRUE(isNativeDragActive());
    EXPECT_EQ(targets.hovers, 1);
    ASSERT_NE(rows.layer(0).ghost(), nullptr);
    // The pointer is read again after the next move, so the ghost has to be updated in place
    // during one drag and not rebuilt.
    const QLabel* label = rows.layer(0).ghost()->label();
    EXPECT_EQ(label->text(), QStringLiteral("클립 0"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), StudioPalette::accent());
    EXPECT_EQ(rows.layer(0).ghost()->panel()->pos(), rows.layer(0).mapToGlobal(QPoint(150, 300)) + QPoint(12, 12));
    // The label's colour carries the target's last answer: accent while it accepts, secondary text
    // when it refuses.
    targets.accepts = false;
    sendPointer(rows.layer(0), QEvent::MouseMove, {150, 320});
    EXPECT_EQ(label->palette().color(QPalette::WindowText), StudioPalette::secondaryText());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the window, not to the layer, so the layer has to catch an Escape delivered outside
    // itself while it drags.
    QApplication::sendEvent(&rows.window, &escape);
    EXPECT_FALSE(rows.layer(0).isDragging());
    EXPECT_EQ(rows.layer(0).ghost(), nullptr);
    EXPECT_FALSE(isNativeDragActive());
    sendPointer(rows.layer(0), QEvent::MouseButtonRelease, {150, 320});
    EXPECT_TRUE(targets.drops.empty()) << "Escape changed nothing";
    EXPECT_EQ(rows.selects[0], 0);
}

// Heights are in row 0's layer: y = 70 is y = 30 in row 1, below its middle at 20, so the row goes
// after it; y = 45 is y = 5, so before. When no row takes the payload, the release goes to the
// timeline and counts as a drop.
TEST(MediaDragSourceView, ReordersOntoTheHalfOfTheRowUnderThePointer) {
    struct Case {
        const char* why;
        QPoint over;  // in row 0's layer
        bool withRange;
        std::vector<std::pair<int, bool>> reorders;
        int drops;
    };
    for (const Case& c : std::vector<Case>{
             {"the lower half of the next row: after it", {100, 70}, false, {{1, true}}, 0},
             {"the upper half of the next row: before it", {100, 45}, false, {{1, false}}, 0},
             {"its own row is no target", {100, 30}, false, {}, 1},
             {"a source range only goes to the timeline", {100, 70}, true, {}, 1},
         }) {
        SCOPED_TRACE(c.why);
        RecordingTargets targets;
        Rows rows;
        if (c.withRange) {
            MediaDragSourceView::Configuration config = rows.layer(0).configuration();
            config.payload->sourceRange = SourceMediaRange{1, 2};
            rows.layer(0).configure(config);
        }
        sendPointer(rows.layer(0), QEvent::MouseButtonPress, {100, 10});
        sendPointer(rows.layer(0), QEvent::MouseMove, c.over);
        // Read before the release, which clears the mark.
        const bool marked = rows.layer(1).reorderHoverAfter().has_value();
        EXPECT_EQ(marked, !c.reorders.empty());
        if (marked) {
            EXPECT_EQ(*rows.layer(1).reorderHoverAfter(), c.reorders[0].second);
        }
        EXPECT_FALSE(rows.layer(0).reorderHoverAfter().has_value());
        sendPointer(rows.layer(0), QEvent::MouseButtonRelease, c.over);
        EXPECT_EQ(rows.reorders, c.reorders);
        EXPECT_EQ(static_cast<int>(targets.drops.size()), c.drops);
        EXPECT_FALSE(rows.layer(1).reorderHoverAfter().has_value()) << "marks are cleared at the end";
    }
}

TEST(MediaDragSourceView, OpensTheSourceOnADoubleClickOnlyWhenOffered) {
    Rows rows;
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10),
                      rows.layer(0).mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&rows.layer(0), &twice);
    EXPECT_EQ(rows.opens[0], 1);
    EXPECT_EQ(rows.selects[0], 0);

    MediaDragSourceView::Configuration config = rows.layer(0).configuration();
    config.openSource = nullptr;
    rows.layer(0).configure(config);
    sendPointer(rows.layer(0), QEvent::MouseButtonPress, {10, 10});
    sendPointer(rows.layer(0), QEvent::MouseButtonRelease, {10, 10});
    // Stands for the second press of the pair, the way Qt delivers a double click: press, release,
    // double click, release. With nothing to open it has to arm a second selection.
    QApplication::sendEvent(&rows.layer(0), &twice);
    sendPointer(rows.layer(0), QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(rows.selects[0], 2) << "two clicks";
    EXPECT_EQ(rows.opens[0], 1);
}

// The open entry is left out when there is no source callback, whereas a disabled row keeps its
// entries and greys out adding and relinking. The entry with the empty text divides the row's own
// commands from the additional ones.
TEST(MediaDragSourceView, OffersTheRowCommandsEnabledByTheRowState) {
    Rows rows;
    int added = 0;
    MediaDragSourceView::Configuration config = rows.layer(0).configuration();
    config.addToTimeline = [&] { ++added; };
    config.additionalMenu = [] {
        return std::vector<StoreMenuItem>{{"이름 변경…", true, std::nullopt, [] {}, {}}};
    };
    struct Case {
        bool enabled;
        bool withSource;
        std::vector<std::pair<QString, bool>> items;
    };
    for (const Case& c : std::vector<Case>{
             {true, true,
              {{"소스 열기", true}, {"타임라인에 추가", true}, {"파일 관리자에서 보기", true}, {"파일 다시 연결…", true},
               {"", true}, {"이름 변경…", true}}},
             {false, false,
              {{"타임라인에 추가", false}, {"파일 관리자에서 보기", true}, {"파일 다시 연결…", false}, {"", true},
               {"이름 변경…", true}}},
         }) {
        SCOPED_TRACE(c.enabled);
        MediaDragSourceView::Configuration with = config;
        with.enabled = c.enabled;
        if (!c.withSource) with.openSource = nullptr;
        rows.layer(0).configure(with);
        // Built without a parent, so the test owns the menu.
        std::unique_ptr<QMenu> menu(rows.layer(0).buildMenu(nullptr));
        std::vector<std::pair<QString, bool>> shown;
        for (QAction* action : menu->actions()) shown.emplace_back(action->text(), action->isEnabled());
        EXPECT_EQ(shown, c.items);
        if (c.enabled) {
            // Index 1 is adding to the timeline, as the open entry takes index 0 in the enabled
            // case. Only that case triggers it, so added stays at 1.
            menu->actions()[1]->trigger();
            EXPECT_EQ(added, 1);
        }
    }
}

}  // namespace
}  // namespace kavri
