/*
 * Shows that CowList shares its elements between copies and separates just the one being written.
 * Sharing is made visible by comparing element addresses, and the cost of equality by a comparison
 * counter in the element type. Reading uses operator[] and iterators, while writing goes through
 * mutableAt(), which copies an element that is still held elsewhere. The last test covers JSON
 * coding and the paths reported in its errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Model/CowList.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {
namespace {

// An element that counts how often it is compared, to see where equality stops.
struct Counted {
    int value = 0;
    double weight = 0;
    // One counter for all lists and tests, so a test must set it to zero right before the
    // comparison it measures.
    static inline int comparisons = 0;
    friend bool operator==(const Counted& a, const Counted& b) {
        ++comparisons;
        return a.value == b.value && a.weight == b.weight;
    }
};

void to_json(Json& j, const Counted& v) {
    j = Json::object();
    json::put(j, "value", v.value);
    json::put(j, "weight", v.weight);
}
// Both keys are required; the test of a missing weight depends on that.
void from_json(const Json& j, Counted& v) {
    json::requireObject(j);
    v.value = json::required<int>(j, "value");
    v.weight = json::required<double>(j, "weight");
}

// Values run from 0 to n - 1, so a value tells where its element started.
CowList<Counted> numbered(int n) {
    CowList<Counted> list;
    for (int i = 0; i < n; ++i) list.push_back(Counted{i, 0});
    return list;
}

TEST(CowList, CopyThenWriteOneElementSharesAllOthers) {
    const CowList<Counted> original = numbered(5);
    CowList<Counted> copy = original;
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(&copy[i], &original[i]) << "a copy shares every element";

    copy.mutableAt(2).value = 42;

    EXPECT_EQ(original[2].value, 2) << "the original keeps its value";
    EXPECT_EQ(copy[2].value, 42);
    EXPECT_NE(&copy[2], &original[2]);
    for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(&copy[i], &original[i]) << "element " << i << " stays shared";
}

TEST(CowList, AppendsAnotherListsElementShared) {
    const CowList<Counted> source = numbered(3);
    CowList<Counted> list;
    list.appendShared(source, 2);
    // Source and target are the same list, so the element must stay valid while the list grows.
    list.appendShared(list, 0);  // from itself
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(&list[0], &source[2]);
    EXPECT_EQ(&list[1], &source[2]);
    list.mutableAt(0).value = 9;
    EXPECT_EQ(source[2].value, 2) << "writing still copies a shared element";
    // An empty list has no index 0, and the call throws instead of reading past the end.
    EXPECT_THROW(list.appendShared(CowList<Counted>(), 0), std::out_of_range);
}

TEST(CowList, WritesInPlaceWhenNothingElseHoldsTheElement) {
    CowList<Counted> list = numbered(3);
    // The address is the evidence: it stays the same if the write happens in place and changes if
    // the element is copied.
    const Counted* before = &list[1];
    list.mutableAt(1).value = 7;
    EXPECT_EQ(&list[1], before);

    CowList<Counted> copy = list;
    copy.mutableAt(1).value = 8;  // now shared: copied once
    const Counted* afterFirstWrite = &copy[1];
    copy.mutableAt(1).value = 9;  // owned by the copy alone
    EXPECT_EQ(&copy[1], afterFirstWrite);
    EXPECT_EQ(list[1].value, 7);
}

TEST(CowList, StructuralChangesOfACopyLeaveTheOriginalAlone) {
    const CowList<Counted> original = numbered(4);
    CowList<Counted> copy = original;
    copy.push_back(Counted{10, 0});
    copy.erase(copy.begin());
    // The copy goes from 0 1 2 3 10 to 1 2 3 10 after the erase, and the insert before position 1
    // gives 1 20 2 3 10.
    auto it = copy.insert(copy.begin() + 1, Counted{20, 0});
    EXPECT_EQ(it->value, 20);

    std::vector<int> values;
    for (const Counted& c : copy) values.push_back(c.value);
    EXPECT_EQ(values, (std::vector<int>{1, 20, 2, 3, 10}));
    EXPECT_EQ(original.size(), 4u);
    EXPECT_EQ(original.back().value, 3);
    EXPECT_EQ(&copy[0], &original[1]) << "moving handles does not copy elements";

    // The range excludes its end, so the elements 20, 2 and 3 go, and 1 and 10 remain.
    copy.erase(copy.begin() + 1, copy.end() - 1);
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.back().value, 10);
    // Index 2 equals the size and is the first one out of range, for reading and for writing.
    EXPECT_THROW((void)copy.at(2), std::out_of_range);
    EXPECT_THROW(copy.mutableAt(2), std::out_of_range);
}

TEST(CowList, FindsAndEditsThroughIterators) {
    CowList<Counted> list = numbered(6);
    auto it = std::find_if(list.begin(), list.end(), [](const Counted& c) { return c.value == 4; });
    ASSERT_NE(it, list.end());
    // The iterator finds the element, but the write still goes through mutableAt(), so that a
    // shared element would be copied first.
    list.mutableAt(it).weight = 0.5;
    EXPECT_EQ(list[4].weight, 0.5);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const Counted& c) { return c.weight > 0; }), 1);
    EXPECT_EQ(list.end() - list.begin(), 6);
}

TEST(CowList, EqualityComparesOnlyElementsThatAreNotShared) {
    const CowList<Counted> original = numbered(100);
    CowList<Counted> copy = original;
    Counted::comparisons = 0;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(Counted::comparisons, 0) << "one shared spine ends the comparison";

    // The value was 50 already, but asking for write access separates the element. The other 99
    // are still shared and skipped, which leaves one real comparison.
    copy.mutableAt(50).value = 50;  // an equal value in a separate element
    Counted::comparisons = 0;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(Counted::comparisons, 1);

    copy.mutableAt(50).value = -1;
    EXPECT_NE(copy, original);
    EXPECT_NE(numbered(3), numbered(4));
    // A default list equals one built from an empty vector, however each stores its emptiness.
    EXPECT_EQ(CowList<Counted>{}, CowList<Counted>(std::vector<Counted>{}));
}

TEST(CowList, SharedElementsAreEqualByIdentityEvenWhenTheyHoldNotANumber) {
    // Identity decides for shared elements; separate copies compare by value, where NaN is unequal.
    CowList<Counted> list{Counted{1, std::numeric_limits<double>::quiet_NaN()}};
    CowList<Counted> shared = list;
    EXPECT_EQ(shared, list);
    // Going through a vector creates new elements, so identity no longer helps and NaN makes the
    // values unequal.
    CowList<Counted> separate(list.toVector());
    EXPECT_NE(separate, list);
}

TEST(CowList, CodesAsAJsonArray) {
    CowList<Counted> list{Counted{1, 0.25}, Counted{2, 0.5}};
    Json j = json::encode(list);
    ASSERT_TRUE(j.is_array());
    EXPECT_EQ(j.size(), 2u);
    EXPECT_EQ(json::decode<CowList<Counted>>(j), list);

    // The second element lacks its weight, and the error path names it by zero-based index and
    // key.
    Json bad = Json::parse(R"([{"value": 1, "weight": 0}, {"value": 2}])");
    try {
        (void)json::decode<CowList<Counted>>(bad);
        FAIL() << "a missing key must fail";
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.path(), "[1].weight");
    }

    // JSON has no form for infinity, so encoding must fail and report the same kind of path.
    list.mutableAt(1).weight = std::numeric_limits<double>::infinity();
    try {
        (void)json::encode(list);
        FAIL() << "a non-finite number must fail";
    } catch (const JsonEncodingError& e) {
        EXPECT_EQ(e.path(), "[1].weight");
    }
}

}  // namespace
}  // namespace kavri
