/*
 * Tests the carousel document: its defaults, the text, path, page and document checks, and the
 * JSON form. A document holds pages, and a page refers to photos by id; validate looks these ids
 * up in a list of assets supplied by the caller. A failed check throws a StudioError, which
 * message() turns into text, with an empty string for success. Only one problem is reported, so
 * order matters, and some cases break two rules at once to pin which comes first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Carousel/CarouselDocument.hpp"

namespace kavri {
namespace {

// Validation accepts a list of this local type, so an asset needs no more than these three
// members. The defaults describe a valid still picture, so a case states just what it changes.
struct FakeAsset {
    Uuid id;
    MediaKind kind = MediaKind::image;
    std::string path = "Photos/beach.jpg";
};

// Catches StudioError only; an exception of an unrelated type passes through and fails the test.
std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

// The fill constructor of std::string repeats a single byte, while 가 takes three in UTF-8.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The wording carries the field's name and its limit, so the 160 and 제목 passed to
// validateCarouselText must reproduce it exactly.
const std::string kTitleMessage = "카드뉴스 제목은 160자 이내의 일반 텍스트로 입력하세요.";
const std::string kBodyMessage = "카드뉴스 본문은 2000자 이내의 일반 텍스트로 입력하세요.";

TEST(CarouselDocument, NewDocumentHoldsOneNewCard) {
    const CarouselDocument doc;
    EXPECT_EQ(doc.size, CarouselSizePreset::portrait);
    ASSERT_EQ(doc.pages.size(), 1u);
    const CarouselPage& page = doc.pages[0];
    EXPECT_EQ(page.templateKind, CarouselTemplate::glassCover);
    EXPECT_EQ(page.title, "새 카드");
    EXPECT_EQ(page.body, "");
    EXPECT_EQ(page.accentHex, "#6E84A3");
    EXPECT_EQ(page.leftLabel, "변경 전");
    EXPECT_EQ(page.rightLabel, "변경 후");
    EXPECT_EQ(page.steps, (std::vector<Text>{Text("첫 번째 단계"), Text("두 번째 단계"), Text("세 번째 단계")}));
    // Each construction draws a new id, whereas copying a page keeps it; the duplicate check
    // further down builds on that.
    EXPECT_NE(CarouselPage().id, CarouselPage().id);
    EXPECT_NE(CarouselDocument().id, doc.id);
    // A card without photos needs no assets, so the empty list passes.
    EXPECT_EQ(message([&] { doc.validate(std::vector<FakeAsset>{}); }), "");
}

TEST(CarouselDocument, PresetAndTemplateTables) {
    EXPECT_EQ(title(CarouselSizePreset::portrait), "피드 · 4:5");
    EXPECT_EQ(title(CarouselSizePreset::story), "스토리 · 9:16");
    // The height follows from the ratio at a width of 1080: 1080 × 5 / 4 = 1350 for the portrait
    // and 1080 × 16 / 9 = 1920 for the story.
    EXPECT_EQ(pixelSize(CarouselSizePreset::portrait), (CarouselPixelSize{1080, 1350}));
    EXPECT_EQ(pixelSize(CarouselSizePreset::square), (CarouselPixelSize{1080, 1080}));
    EXPECT_EQ(pixelSize(CarouselSizePreset::story), (CarouselPixelSize{1080, 1920}));
    EXPECT_EQ(title(CarouselTemplate::comparison), "좌우 비교");
    EXPECT_EQ(title(CarouselTemplate::editorial), "사진 에디토리얼");
    EXPECT_EQ(std::size(kCarouselTemplateRawValues), 5u);
    EXPECT_EQ(kCarouselTemplateRawValues[3].second, "steps");
}

TEST(CarouselText, PlainTextRule) {
    struct Case { std::string text; bool valid; const char* why; };
    // Length is counted in visible characters: an e with a combining accent is two code points and
    // three bytes but counts once, so 160 of them pass at 480 bytes. Literals with a hex escape
    // are split before b, because b is a hex digit and would be swallowed by the escape.
    const Case cases[] = {
        {repeat("가", 160), true, "160 characters"},
        {repeat("가", 161), false, "161 characters"},
        {repeat("e\xCC\x81", 160), true, "160 letters with combining marks"},
        // 160 family emoji are 160 characters but 2,880 bytes: refused by the byte bound.
        {repeat("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 160), false, "byte bound"},
        {"줄 하나\n줄 둘\r\n\t탭", true, "line breaks and tabs"},
        {"a\x0b" "b", false, "vertical tab"},
        {"a\x0c" "b", false, "form feed"},
        {"a\x7f", false, "delete"},
        {"a\xC2\x85", false, "next line (C1 control)"},
        {"a\xE2\x80\xAE" "b", false, "right-to-left override"},
        {"a\xE2\x81\xA6" "b", false, "left-to-right isolate"},
        {"a\xE2\x80\x8D" "b", true, "a joiner is allowed"},
        {"\xFF", false, "not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(message([&] { validateCarouselText(c.text, 160, "제목"); }), c.valid ? "" : kTitleMessage);
    }
}

TEST(CarouselPage, ContentChecksInOrder) {
    using Edit = std::function<void(CarouselPage&)>;
    struct Case { Edit edit; std::string expected; const char* why; };
    // The first case breaks title and body together, and the title is reported. The step count is
    // fixed at three even on a cover card, which is the default template. The accent without a
    // hash has seven characters, the length of a valid one, so length alone cannot decide.
    const Case cases[] = {
        {[](auto& p) { p.title = Text(repeat("t", 161)); p.body = Text("\x0b"); }, kTitleMessage, "title first"},
        {[](auto& p) { p.body = Text("a\x0c"); }, kBodyMessage, "form feed in body"},
        {[](auto& p) { p.leftLabel = Text(repeat("l", 73)); }, "카드뉴스 왼쪽 이름은 72자 이내의 일반 텍스트로 입력하세요.",
         "left label"},
        {[](auto& p) { p.rightLabel = Text(repeat("r", 73)); },
         "카드뉴스 오른쪽 이름은 72자 이내의 일반 텍스트로 입력하세요.", "right label"},
        {[](auto& p) { p.steps.pop_back(); }, kCarouselStepCountMessage, "two steps on a cover card"},
        {[](auto& p) { p.steps.push_back(Text("넷")); }, kCarouselStepCountMessage, "four steps"},
        {[](auto& p) { p.steps[2] = Text(repeat("s", 281)); }, "카드뉴스 단계은 280자 이내의 일반 텍스트로 입력하세요.",
         "long step"},
        {[](auto& p) { p.photoAssetIDs = {Uuid::random(), Uuid::random(), Uuid::random()}; },
         kCarouselPhotoCountMessage, "three photos"},
        {[](auto& p) { p.accentHex = Text("#6e84a3"); }, "", "lower-case accent"},
        {[](auto& p) { p.accentHex = Text("#6E84A"); }, kCarouselAccentMessage, "five digits"},
        {[](auto& p) { p.accentHex = Text("#6E84A3F"); }, kCarouselAccentMessage, "seven digits"},
        {[](auto& p) { p.accentHex = Text("#6E84A3FF"); }, kCarouselAccentMessage, "eight digits"},
        {[](auto& p) { p.accentHex = Text("6E84A3F"); }, kCarouselAccentMessage, "no hash"},
        {[](auto& p) { p.accentHex = Text("#6E84G3"); }, kCarouselAccentMessage, "letter beyond F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CarouselPage page;
        c.edit(page);
        EXPECT_EQ(message([&] { page.validateContent(); }), c.expected);
    }
}

TEST(CarouselPhotoPath, PathRule) {
    struct Case { std::string path; bool valid; };
    // A colon alone is fine, as in ./a:b.jpg, but a scheme, a drive letter and a network prefix
    // are refused, and so are tabs, line breaks and control characters. The length limit includes
    // the leading slash: 1 + 32767 = 32768 bytes pass and 32769 do not.
    const Case cases[] = {
        {"Photos/beach.jpg", true},
        {"/home/me/Pictures/a.heic", true},
        {"./a:b.jpg", true},
        {"", false},
        {"file:///tmp/a.jpg", false},
        {"https://example.com/a.jpg", false},
        {"C:\\Photos\\a.jpg", false},
        {"//server/share/a.jpg", false},
        {"\\\\server\\share\\a.jpg", false},
        {"a\tb.jpg", false},
        {"a\nb.jpg", false},
        {"a\xC2\x9F" "b.jpg", false},
        {"/" + std::string(32767, 'a'), true},
        {"/" + std::string(32768, 'a'), false},
    };
    for (const Case& c : cases) {
        // Keeps the two very long paths from flooding the failure output.
        SCOPED_TRACE(c.path.substr(0, 40));
        EXPECT_EQ(isValidCarouselPhotoPath(c.path), c.valid);
    }
}

TEST(CarouselDocument, DocumentChecksInOrder) {
    const Uuid photo = Uuid::random();
    const Uuid rawPhoto = Uuid::random();
    const std::vector<FakeAsset> assets{{photo}, {rawPhoto, MediaKind::raw}};

    CarouselDocument empty;
    empty.pages.clear();
    EXPECT_EQ(message([&] { empty.validate(assets); }), kCarouselPageCountMessage);

    CarouselDocument thirty;
    thirty.pages.assign(30, CarouselPage());  // 30 copies of one card: duplicate ids
    EXPECT_EQ(message([&] { thirty.validate(assets); }), kCarouselDuplicatePageMessage);
    // Now there are 31 pages, still with repeated ids, and the count is what gets reported, so it
    // is checked before duplicates.
    thirty.pages.push_back(CarouselPage());
    EXPECT_EQ(message([&] { thirty.validate(assets); }), kCarouselPageCountMessage);

    CarouselDocument shared;
    shared.pages = {CarouselPage(), CarouselPage()};
    // Repeating a photo is allowed both within a card and across cards; photoAssetIDs then gathers
    // the ids into a set.
    shared.pages[0].photoAssetIDs = {photo, photo};
    shared.pages[1].photoAssetIDs = {photo, rawPhoto};
    EXPECT_EQ(message([&] { shared.validate(assets); }), "");
    EXPECT_EQ(shared.photoAssetIDs(), (std::unordered_set<Uuid>{photo, rawPhoto}));

    std::vector<FakeAsset> twins = assets;
    // Two assets with the same id leave a page's reference ambiguous, so the document is refused.
    twins.push_back({photo});
    EXPECT_EQ(message([&] { shared.validate(twins); }), kCarouselDuplicatePhotoMessage);
    std::vector<FakeAsset> unusedTwins = assets;
    const Uuid unused = Uuid::random();
    // An id that no page refers to may occur twice among the assets without failing the document.
    unusedTwins.push_back({unused});
    unusedTwins.push_back({unused});
    EXPECT_EQ(message([&] { shared.validate(unusedTwins); }), "");
}

TEST(CarouselPage, PhotosMustBeStillPicturesWithPlainPaths) {
    const Uuid id = Uuid::random();
    struct Case { FakeAsset asset; std::string expected; const char* why; };
    // A video or audio asset gets the same message as an id found nowhere in the list.
    const Case cases[] = {
        {{id, MediaKind::image}, "", "image"},
        {{id, MediaKind::raw}, "", "raw"},
        {{id, MediaKind::video}, kCarouselPhotoMissingMessage, "video"},
        {{id, MediaKind::audio}, kCarouselPhotoMissingMessage, "audio"},
        {{Uuid::random()}, kCarouselPhotoMissingMessage, "missing"},
        {{id, MediaKind::image, "file:///a.jpg"}, kCarouselPhotoPathMessage, "file address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CarouselPage page;
        page.photoAssetIDs = {id};
        EXPECT_EQ(message([&] { page.validate(std::vector<FakeAsset>{c.asset}); }), c.expected);
    }
}

TEST(CarouselDocument, CodingWritesEveryKeyAndRequiresEveryKey) {
    CarouselDocument doc;
    doc.size = CarouselSizePreset::story;
    doc.pages[0].templateKind = CarouselTemplate::steps;
    // No asset has this id, which is fine because decoding does not look photos up.
    doc.pages[0].photoAssetIDs = {Uuid::random()};
    doc.pages.push_back(CarouselPage());
    const Json j = json::encode(doc);
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(j["size"], "story");
    EXPECT_EQ(j["pages"][0].size(), 9u);
    EXPECT_EQ(j["pages"][0]["template"], "steps");
    EXPECT_EQ(json::decode<CarouselDocument>(j), doc);

    for (const char* key : {"id", "template", "title", "body", "accentHex", "photoAssetIDs", "leftLabel",
                            "rightLabel", "steps"}) {
        SCOPED_TRACE(key);
        Json missing = j;
        // Damages the second page, which shows that a later page is read as strictly as the first.
        missing["pages"][1].erase(key);
        EXPECT_THROW(json::decode<CarouselDocument>(missing), JsonDecodingError);
    }
    Json badSize = j;
    badSize["size"] = "landscape";
    EXPECT_THROW(json::decode<CarouselDocument>(badSize), JsonDecodingError);
    // Decoding checks forms only: a card with two steps reads back and fails validation.
    Json twoSteps = j;
    twoSteps["pages"][0]["steps"].erase(2);
    // Reading a document is therefore no proof that it is valid; validate has to follow.
    EXPECT_EQ(json::decode<CarouselDocument>(twoSteps).pages[0].steps.size(), 2u);
}

}  // namespace
}  // namespace kavri
