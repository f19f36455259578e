/*
 * Drives a store's carousel commands and checks what each one leaves behind in the cards, the undo
 * history, the dirty flag and the error message. The harness opens a project with numbered cards,
 * and the tests pass the store's own session id to the commands, because a different id is
 * refused. An accepted change is expected to record one undo step, and a refused or unchanged one
 * none. Updates made between a begin and an end call with the same session id share a single step.
 */
#include <gtest/gtest.h>

#include <string>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// An image project that holds a carousel of `cards` cards, opened in a store.
struct CarouselHarness : StoreHarness {
    // The loop starts at 1 because a new document already has one page: with 3 cards it pushes two
    // more, and the titles then run from 카드 1 to 카드 3.
    explicit CarouselHarness(std::size_t cards = 1) {
        StudioProject p = makePhotoProject();
        CarouselDocument d;
        for (std::size_t i = 1; i < cards; ++i) d.pages.push_back(CarouselPage());
        for (std::size_t i = 0; i < d.pages.size(); ++i) d.pages[i].title = Text("카드 " + std::to_string(i + 1));
        p.carousel = d;
        open(std::move(p));
        // Cleared after opening so that a later dirty flag can be put down to the command under
        // test.
        store->isDirty = false;
    }
    Uuid session() const { return store->session; }
    const CarouselDocument& carousel() const { return *store->project->carousel; }
    // Counts the steps of whichever workspace the project is in at the moment of the call.
    std::size_t undos() const { return undoCount(store->project->workspace); }
};

TEST(StudioStoreCarousel, PrepareCreatesAOneCardCarouselAsOneUndoStepAndThenOnlyOpens) {
    // The store is opened twice, and the reference taken before the second open is used after it,
    // so the test depends on open keeping the same store object.
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    StudioProject withoutCarousel = *s.project;
    // Begins at version 1, while a project that holds a carousel has to carry at least 2 after the
    // call.
    withoutCarousel.schemaVersion = 1;
    h.open(withoutCarousel);

    ASSERT_TRUE(s.prepareCarouselDocument());
    ASSERT_TRUE(s.project->carousel.has_value());
    EXPECT_EQ(s.project->carousel->pages.size(), 1u);
    EXPECT_EQ(s.project->carousel->pages[0].title, Text("새 카드"));
    EXPECT_GE(s.project->schemaVersion, 2);
    EXPECT_TRUE(*s.isDirty);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);

    // A copy of the whole document, so the second call is shown to keep the same page and not to
    // replace it with an equal-looking new one.
    const CarouselDocument made = *s.project->carousel;
    EXPECT_TRUE(s.prepareCarouselDocument());
    EXPECT_EQ(*s.project->carousel, made);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);

    // The argument false asks for undo. Undoing the single step takes the carousel away again,
    // which shows that its creation was part of that step.
    s.applyUndoRedo(false);
    EXPECT_FALSE(s.project->carousel.has_value());
}

TEST(StudioStoreCarousel, PrepareRefusesWhileBusyAndInTimelineWorkspacesAndClosesAnOpenGesture) {
    {
        StoreHarness h;
        h.open(makePhotoProject());
        h.store->isBusy = true;
        EXPECT_FALSE(h.store->prepareCarouselDocument());
        EXPECT_FALSE(h.store->project->carousel.has_value());
    }
    {
        StoreHarness h;
        h.open(makeVideoProject());
        EXPECT_FALSE(h.store->prepareCarouselDocument());
        EXPECT_FALSE(h.store->project->carousel.has_value());
    }
    CarouselHarness h;
    StudioStore& s = *h.store;
    // The update inside the gesture records nothing yet. Preparing the carousel again ends the
    // gesture, and that is when the one step appears.
    s.beginCarouselEdit(h.session());
    s.updateCarousel(h.session(), [](CarouselDocument& d) { d.pages[0].title = Text("입력 중"); });
    EXPECT_EQ(h.undos(), 0u);
    EXPECT_TRUE(s.prepareCarouselDocument());
    EXPECT_FALSE(s.editing);
    EXPECT_FALSE(s.carouselEditSession.has_value());
    EXPECT_EQ(h.undos(), 1u);
}

TEST(StudioStoreCarousel, EachCommandChangesTheCardsAsOneUndoStep) {
    struct Case {
        const char* why;
        std::function<bool(StudioStore&, const Uuid&)> run;
        std::vector<std::string> titles;
        // Rows that name no size expect portrait, the size the harness document starts with.
        CarouselSizePreset size = CarouselSizePreset::portrait;
    };
    CarouselPage inserted;
    inserted.title = Text("복제");
    // Positions count from zero and a move takes a signed distance, so moving position 0 by +1
    // swaps the first two cards. An insert names the card it goes behind: position 1 puts 복제
    // third.
    const std::vector<Case> cases = {
        {"size", [](StudioStore& s, const Uuid& id) { return s.setCarouselSize(id, CarouselSizePreset::story); },
         {"카드 1", "카드 2", "카드 3"}, CarouselSizePreset::story},
        {"move back", [](StudioStore& s, const Uuid& id) { return s.moveCarouselPage(id, 0, +1); },
         {"카드 2", "카드 1", "카드 3"}},
        {"move forward", [](StudioStore& s, const Uuid& id) { return s.moveCarouselPage(id, 2, -1); },
         {"카드 1", "카드 3", "카드 2"}},
        {"insert behind", [inserted](StudioStore& s, const Uuid& id) { return s.insertCarouselPage(id, inserted, 1); },
         {"카드 1", "카드 2", "복제", "카드 3"}},
        {"remove", [](StudioStore& s, const Uuid& id) { return s.removeCarouselPage(id, 1); }, {"카드 1", "카드 3"}},
        {"update", [](StudioStore& s, const Uuid& id) {
             return s.updateCarousel(id, [](CarouselDocument& d) { d.pages[2].title = Text("바뀜"); });
         }, {"카드 1", "카드 2", "바뀜"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each row gets a new store, so the expected undo count is 1 for every command.
        CarouselHarness h(3);
        const CarouselDocument before = h.carousel();
        // Sets the clock to a known value, which must then turn up as the project's modified date.
        h.clockSeconds = 5000;
        ASSERT_TRUE(c.run(*h.store, h.session()));
        std::vector<std::string> titles;
        for (const auto& page : h.carousel().pages) titles.push_back(page.title);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(h.carousel().size, c.size);
        EXPECT_EQ(h.undos(), 1u);
        EXPECT_TRUE(*h.store->isDirty);
        EXPECT_EQ(h.store->project->modified, Date(5000));
        EXPECT_TRUE(h.photo->requests.empty()) << "the main preview is not asked for";
        // Undo is limited to carousel steps here, and one such step must bring back the whole
        // earlier document.
        h.store->applyUndoRedo(false, WorkspaceHistory::StepScope::carousel);
        EXPECT_EQ(h.carousel(), before);
    }
}

TEST(StudioStoreCarousel, ValidationRefusalsLeaveTheProjectAndMoveTheMessageToError) {
    struct Case {
        const char* why;
        std::size_t cards;
        std::function<bool(StudioStore&, const Uuid&)> run;
        const char* message;
    };
    // These rows mark the limits: one card is the minimum, 30 the maximum, and a page takes fewer
    // than three photos. The duplicate row inserts the first page itself, so its id is already in
    // the document. The limit of 30 is tried through both insert and a free update, since both
    // must be checked.
    const std::vector<Case> cases = {
        {"last card", 1, [](StudioStore& s, const Uuid& id) { return s.removeCarouselPage(id, 0); },
         kCarouselPageCountMessage},
        {"31st card", 30, [](StudioStore& s, const Uuid& id) { return s.insertCarouselPage(id, CarouselPage(), 29); },
         kCarouselPageCountMessage},
        {"added card at 30", 30, [](StudioStore& s, const Uuid& id) {
             return s.updateCarousel(id, [](CarouselDocument& d) { d.pages.push_back(CarouselPage()); });
         }, kCarouselPageCountMessage},
        {"duplicate id", 2, [](StudioStore& s, const Uuid& id) {
             return s.insertCarouselPage(id, s.project->carousel->pages[0], 0);
         }, kCarouselDuplicatePageMessage},
        {"third photo", 2, [](StudioStore& s, const Uuid& id) {
             const Uuid photo = s.project->assets[0].id;
             return s.updateCarousel(id, [photo](CarouselDocument& d) {
                 d.pages[0].photoAssetIDs = {photo, photo, photo};
             });
         }, kCarouselPhotoCountMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CarouselHarness h(c.cards);
        const StudioProject before = *h.store->project;
        EXPECT_FALSE(c.run(*h.store, h.session()));
        EXPECT_EQ(*h.store->project, before);
        // The first dereference reads the property and gives an optional, hence the comparison
        // with an optional string.
        EXPECT_EQ(*h.store->error, std::optional<std::string>(c.message));
        EXPECT_FALSE(*h.store->isDirty);
        EXPECT_EQ(h.undos(), 0u);
    }
}

TEST(StudioStoreCarousel, RefusesSilentlyForAnotherSessionWhileBusyInVideoAndForPositionsWithoutCards) {
    auto title = [](StudioStore& s, const Uuid& id) {
        return s.updateCarousel(id, [](CarouselDocument& d) { d.pages[0].title = Text("x"); });
    };
    {
        CarouselHarness h;
        EXPECT_FALSE(title(*h.store, Uuid::random()));
    }
    {
        CarouselHarness h;
        h.store->isBusy = true;
        EXPECT_FALSE(title(*h.store, h.session()));
    }
    {
        CarouselHarness h;
        // The carousel stays in the project and the session is read after reopening, so the
        // workspace is what causes the refusal.
        StudioProject p = *h.store->project;
        p.workspace = Workspace::video;
        h.open(p);
        EXPECT_FALSE(title(*h.store, h.session()));
    }
    {
        // With two cards the valid positions are 0 and 1. Moving past either end or removing
        // position 2 is refused without setting an error, unlike the validation refusals.
        CarouselHarness h(2);
        EXPECT_FALSE(h.store->moveCarouselPage(h.session(), 0, -1));
        EXPECT_FALSE(h.store->moveCarouselPage(h.session(), 1, +1));
        EXPECT_FALSE(h.store->removeCarouselPage(h.session(), 2));
        EXPECT_EQ(h.carousel().pages[0].title, Text("카드 1"));
        EXPECT_FALSE(h.store->error->has_value());
        EXPECT_EQ(h.undos(), 0u);
    }
}

TEST(StudioStoreCarousel, UnchangedResultsRecordNothing) {
    CarouselHarness h(2);
    // Portrait is already the size, and a move by 0 goes nowhere. Both calls still return true, so
    // true does not mean that a step was recorded.
    EXPECT_TRUE(h.store->setCarouselSize(h.session(), CarouselSizePreset::portrait));
    EXPECT_TRUE(h.store->moveCarouselPage(h.session(), 1, 0));
    EXPECT_EQ(h.undos(), 0u);
    EXPECT_FALSE(*h.store->isDirty);
}

TEST(StudioStoreCarousel, EditsInsideAGestureBecomeOneUndoStepAndOnlyTheOpeningEditorEndsIt) {
    CarouselHarness h;
    StudioStore& s = *h.store;
    auto type = [&](const char* text) {
        s.updateCarousel(h.session(), [text](CarouselDocument& d) { d.pages[0].title = Text(text); });
    };
    s.beginCarouselEdit(h.session());
    type("가");
    type("가나");
    type("가나다");
    // A random id stands for a different editor, whose end call must not close this gesture.
    s.endCarouselEdit(Uuid::random());
    EXPECT_TRUE(s.editing) << "another editor's end leaves the gesture open";
    s.endCarouselEdit(h.session());
    EXPECT_FALSE(s.editing);
    EXPECT_EQ(h.undos(), 1u);

    // The gesture gave one step, and these three separate edits add one each, which makes 4.
    type("하나");
    type("둘");
    type("셋");
    EXPECT_EQ(h.undos(), 4u) << "without a gesture every edit is a step";

    EXPECT_TRUE(s.canStepCarousel(h.session(), false));
    EXPECT_FALSE(s.canStepCarousel(Uuid::random(), false));
}

}  // namespace
}  // namespace kavri::test
