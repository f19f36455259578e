/*
 * Checks how a batch of imported files is put in order, first with the order passed in directly
 * and then with the order read from user defaults. Natural order compares file names and not whole
 * paths, and a stored value that isn't an exact match falls back to it.
 */
#include <gtest/gtest.h>

#include "Media/MediaImportOrder.hpp"

namespace kavri {
namespace {

using Files = std::vector<std::string>;

TEST(MediaImportOrder, OrdersByFileNameWithTiesInTheGivenOrder) {
    // The folders are chosen to mislead: sorting whole paths would put /a before /c. The names
    // need digits read as numbers (2 before 10) and letter case ignored (Clip1 before clip2), and
    // one entry is a file URL among plain paths.
    const Files given{"/b/clip10.mov", "file:///a/clip2.mov", "/c/Clip1.mov", "/z/same.mov", "/a/same.mov"};
    struct Case { MediaImportOrder order; Files expected; };
    // Reverse order is not the natural list read backwards. The two same.mov files tie, so /z
    // stays ahead of /a in both directions.
    for (const Case& c : {
             Case{MediaImportOrder::natural,
                  Files{"/c/Clip1.mov", "file:///a/clip2.mov", "/b/clip10.mov", "/z/same.mov", "/a/same.mov"}},
             Case{MediaImportOrder::reverseNatural,
                  Files{"/z/same.mov", "/a/same.mov", "/b/clip10.mov", "file:///a/clip2.mov", "/c/Clip1.mov"}},
             Case{MediaImportOrder::selection, given},
         }) {
        SCOPED_TRACE(toString(c.order));
        EXPECT_EQ(orderedImportURLs(given, c.order), c.expected);
    }
    EXPECT_TRUE(orderedImportURLs(Files{}, MediaImportOrder::natural).empty());
}

TEST(MediaImportOrder, ReadsOnlyExactStoredValues) {
    struct Case { std::optional<Json> stored; MediaImportOrder expected; const char* why; };
    for (const Case& c : {
             Case{std::nullopt, MediaImportOrder::natural, "nothing stored"},
             Case{Json("selection"), MediaImportOrder::selection, "selection"},
             Case{Json("reverseNatural"), MediaImportOrder::reverseNatural, "reverse"},
             Case{Json("natural"), MediaImportOrder::natural, "natural"},
             Case{Json("Selection"), MediaImportOrder::natural, "letter case differs"},
             Case{Json(""), MediaImportOrder::natural, "empty"},
             Case{Json(3), MediaImportOrder::natural, "not a text"},
         }) {
        SCOPED_TRACE(c.why);
        MemoryUserDefaults defaults;
        // The first case leaves the key unset, which is different from storing an empty text,
        // though both end in natural order.
        if (c.stored) defaults.setValue(kMediaImportOrderKey, *c.stored);
        EXPECT_EQ(storedMediaImportOrder(defaults), c.expected);
    }
    MemoryUserDefaults reversed;
    reversed.set(kMediaImportOrderKey, "reverseNatural");
    // This overload takes the defaults in place of an order and looks the order up itself.
    EXPECT_EQ(orderedImportURLs(Files{"/a/1.png", "/a/2.png"}, reversed), (Files{"/a/2.png", "/a/1.png"}));
}

}  // namespace
}  // namespace kavri
