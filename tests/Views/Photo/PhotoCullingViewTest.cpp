/*
 * Exercises the photo culling sheet through keys, buttons and filters, and checks the outcome in
 * the project's asset metadata as well as in the labels. Simulated keys go to whichever widget has
 * the focus, so typing in the search field and the rating shortcuts compete for the same presses.
 * Ratings and flags written to the store come back to the star buttons and the cells of the strip.
 * The last test checks the key mapping alone, without a window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "PhotoClipboardHarness.hpp"
#include "Views/Photo/PhotoCullingView.hpp"
#include "Store/StudioStorePhotoCulling.hpp"

namespace kavri::test {
namespace {

struct CullingWindow {
    // Declared before the view, so the view is destroyed first, while the harness and its store
    // still exist.
    PhotoClipboardHarness h;
    std::unique_ptr<PhotoCullingView> view;
    std::vector<Uuid> photos;

    CullingWindow() {
        // Collects asset ids, not layer ids. The text layer reuses photo A's asset, so there are
        // three entries for four layers.
        for (const MediaAsset& a : h.store->project->assets) photos.push_back(a.id);
        // Set before the session is made from the store, so the sheet is expected to open on the
        // first photo, at "1 / 3".
        h.store->selectedAsset = photos[0];
        view = std::make_unique<PhotoCullingView>(h.store, *makePhotoCullingSession(*h.store));
        view->show();
        // A widget receives the keyboard focus only in an active window, so activation has to be
        // processed before the view is asked to take the keys.
        QApplication::setActiveWindow(view.get());
        view->activateWindow();
        QApplication::processEvents();
        view->focusKeyboardInput();
    }
    // Stays empty until the photo is first rated or flagged, so check it has a value before
    // reading the rating.
    const std::optional<PhotoCullingMetadata>& culling(std::size_t i) const {
        return h.store->project->asset(photos[i])->culling;
    }
    QString text(const char* name) const { return view->findChild<QLabel*>(QString::fromUtf8(name))->text(); }
    QPushButton* button(const char* name) const { return view->findChild<QPushButton*>(QString::fromUtf8(name)); }
    // A key press as the platform delivers it to the focused widget of the window.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        // Without a focused widget the press goes to the view's own key target, so the key still
        // reaches the sheet.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view->keyTarget();
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
};

TEST(PhotoCullingView, KeysRateFlagMoveAndUndoOnlyWhileNoTextIsTyped) {
    CullingWindow w;
    ASSERT_TRUE(w.view->isActiveWindow());
    EXPECT_EQ(w.text("cullingCount"), QStringLiteral("3장"));
    EXPECT_EQ(w.text("cullingPosition"), QStringLiteral("1 / 3"));
    EXPECT_FALSE(w.button("previousPhoto")->isEnabled());
    EXPECT_TRUE(w.button("nextPhoto")->isEnabled());

    w.press(Qt::Key_3);
    ASSERT_TRUE(w.culling(0).has_value());
    EXPECT_EQ(w.culling(0)->rating, 3);
    w.press(Qt::Key_P);
    EXPECT_EQ(w.culling(0)->flag, PhotoCullingFlag::pick);
    // The last argument marks the press as auto-repeat, which a digit must ignore and an arrow
    // must follow.
    w.press(Qt::Key_5, Qt::NoModifier, true);
    EXPECT_EQ(w.culling(0)->rating, 3) << "a held digit rates once";
    w.press(Qt::Key_Right, Qt::NoModifier, true);
    EXPECT_EQ(w.view->selectedID(), std::optional<Uuid>(w.photos[1])) << "held arrows keep moving";
    EXPECT_EQ(w.text("cullingPosition"), QStringLiteral("2 / 3"));
    w.press(Qt::Key_Left);
    w.press(Qt::Key_Left);
    EXPECT_EQ(w.view->selectedID(), std::optional<Uuid>(w.photos[0])) << "no wrap-around";

    // Moving between photos is not an undo step. The latest step is still the pick flag, so undo
    // clears that and leaves the rating at 3.
    w.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.culling(0)->flag, PhotoCullingFlag::undecided) << "one culling step undone";
    w.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.culling(0)->flag, PhotoCullingFlag::pick);

    // Digits typed into the search field stay there.
    auto* search = w.view->findChild<QLineEdit*>(QStringLiteral("cullingSearch"));
    search->setFocus();
    QApplication::processEvents();
    w.press(Qt::Key_1);
    EXPECT_EQ(w.culling(0)->rating, 3);
    // Return in the field gives the keys back.
    w.press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.view->keyTarget());
    w.press(Qt::Key_1);
    EXPECT_EQ(w.culling(0)->rating, 1);

    // A busy store takes no keys.
    w.h.store->isBusy = true;
    w.press(Qt::Key_4);
    EXPECT_EQ(w.culling(0)->rating, 1);
}

TEST(PhotoCullingView, ButtonsFiltersAndTheStripFollowTheProject) {
    CullingWindow w;
    // A rating of 4 fills the fourth star and leaves the fifth empty.
    w.button("star4")->click();
    EXPECT_EQ(w.culling(0)->rating, 4);
    EXPECT_TRUE(w.button("star4")->property("filled").toBool());
    EXPECT_FALSE(w.button("star5")->property("filled").toBool());
    w.button("flag-reject")->click();
    EXPECT_EQ(w.culling(0)->flag, PhotoCullingFlag::reject);
    EXPECT_TRUE(w.button("flag-reject")->property("current").toBool());

    std::vector<QString> cells;
    for (QPushButton* cell : w.view->findChildren<QPushButton*>(QStringLiteral("cullingCell")))
        cells.push_back(cell->accessibleName());
    EXPECT_NE(std::find(cells.begin(), cells.end(), QStringLiteral("A.jpg, 4점, 제외")), cells.end());
    // B has never been rated or flagged, yet its cell reads as 0 stars and undecided, the same as
    // empty metadata.
    EXPECT_NE(std::find(cells.begin(), cells.end(), QStringLiteral("B.jpg, 0점, 미정")), cells.end());

    // The undecided filter hides the rejected photo: the selection moves on to the next one.
    w.view->setFilter(PhotoCullingFilter::undecided);
    // With A rejected, B and C remain, so B becomes the selection and the count drops from 3 to 2.
    EXPECT_EQ(w.view->selectedID(), std::optional<Uuid>(w.photos[1]));
    EXPECT_EQ(w.text("cullingCount"), QStringLiteral("2장"));
    // No picked photo: nothing to show.
    w.view->setFilter(PhotoCullingFilter::picked);
    EXPECT_EQ(w.text("cullingPosition"), QStringLiteral("0 / 0"));
    EXPECT_FALSE(w.view->findChild<QLabel*>(QStringLiteral("cullingEmpty"))->isHidden());
    EXPECT_FALSE(w.view->findChild<QWidget*>(QStringLiteral("cullingRating"))->isEnabled());
    w.view->setFilter(PhotoCullingFilter::all);

    // With advancing on, a rating moves to the next photo even when it changes nothing.
    w.view->setAutoAdvance(true);
    // B has no rating, so clearing it changes nothing, and the move to C can only come from
    // advancing.
    w.view->setSelectedID(w.photos[1]);
    w.button("clearRating")->click();
    EXPECT_EQ(w.view->selectedID(), std::optional<Uuid>(w.photos[2]));
    EXPECT_TRUE(w.h.defaults.get<bool>(PhotoCullingView::kAutoAdvanceKey).value_or(false)) << "kept for every window";
}

TEST(PhotoCullingView, RefusalsShowInTheFailureLineAndAnotherWorkspaceClosesTheSheet) {
    CullingWindow w;
    StudioProject p = *w.h.store->project;
    // Puts a rating of 9 straight into the project, past the store's own checks. The click on two
    // stars is then refused because of the value already there, not because of the new one.
    p.assets.mutableAt(0).culling = PhotoCullingMetadata{9, PhotoCullingFlag::undecided};
    w.h.store->project = p;
    w.button("star2")->click();
    EXPECT_EQ(w.view->failure(), std::optional<QString>(QStringLiteral("사진 셀렉의 별점이 올바르지 않습니다.")));
    EXPECT_EQ(*w.h.store->error, std::nullopt) << "shown once, in the sheet";

    // The unique_ptr has to give up the view first, because with WA_DeleteOnClose the view deletes
    // itself and a second owner would delete it again. The QPointer turns null at that moment,
    // which is what the test looks at.
    QPointer<PhotoCullingView> alive(w.view.release());
    alive->setAttribute(Qt::WA_DeleteOnClose);
    w.h.store->switchWorkspace(Workspace::raw);
    QApplication::processEvents();
    // processEvents() does not deliver deferred deletions posted outside an event loop, so they
    // are sent explicitly here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the sheet closes with the workspace switch";
}

TEST(PhotoCullingKeys, PhysicalKeysMapTheSameForEveryLayout) {
    // A known scan code decides the key: 33 gives P although Qt reports an unknown key. With scan
    // code 0 the Qt key decides instead, so Key_3 with the keypad modifier becomes keypad3. A
    // position without a culling key, such as 38, gives other.
    struct Case {
        quint32 scanCode;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        PhotoCullingKey key;
    };
    // A Korean layout gives Hangul for P, yet the key's position is the same.
    const std::vector<Case> cases{
        {33, Qt::Key_unknown, Qt::NoModifier, PhotoCullingKey::p},
        {52, Qt::Key_Z, Qt::NoModifier, PhotoCullingKey::z},
        {84, Qt::Key_5, Qt::KeypadModifier, PhotoCullingKey::keypad5},
        {19, Qt::Key_ParenRight, Qt::ShiftModifier, PhotoCullingKey::digit0},
        {114, Qt::Key_Right, Qt::NoModifier, PhotoCullingKey::rightArrow},
        {38, Qt::Key_A, Qt::NoModifier, PhotoCullingKey::other},
        {0, Qt::Key_3, Qt::KeypadModifier, PhotoCullingKey::keypad3},
        {0, Qt::Key_U, Qt::NoModifier, PhotoCullingKey::u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanCode);
        // This constructor carries the native scan code as its fourth argument; the native virtual
        // key and native modifiers stay 0.
        QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, 0, 0);
        EXPECT_EQ(photoCullingKeyOf(event), c.key);
    }
    // Passes the key and the modifiers through both mapping functions, so the shortcut is checked
    // as a whole: with Shift added, Control+Z means redo instead of undo.
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 52, 0, 0);
    EXPECT_EQ(photoCullingKeyCommand(photoCullingKeyOf(undo), photoCullingModifiersOf(undo)),
              std::optional<PhotoCullingKeyCommand>(PhotoCullingKeyCommand{PhotoCullingKeyCommand::Redo{}}));
}

}  // namespace
}  // namespace kavri::test
