/*
 * Turns the bytes of a generated picture into a PNG in the media folder, with a JSON file of the
 * same stem recording provider, requested model and creation time. The caller's makeAsset runs
 * last, once both files are written, so a throw from an earlier step yields no asset.
 */
#include "AIEditing/AIEditingStore.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include <ctime>
#include "Platform/Imaging/EncodedPicture.hpp"

namespace kavri {
namespace {

// The moment in ISO 8601 form in UTC, for example 2025-03-01T09:30:00Z.
std::string isoTimestamp(const Date& date) {
    const std::time_t seconds = static_cast<std::time_t>(date.unixSeconds());
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

std::filesystem::path defaultGeneratedMediaFolder() {
    return AppFolders::current().applicationSupport / "AI" / "생성 미디어";
}

MediaAsset saveGeneratedImage(const Bytes& picture, AIProvider provider, const std::string& imageModel,
                              const std::optional<std::filesystem::path>& folder,
                              const std::function<MediaAsset(const std::string&)>& makeAsset) {
    const std::filesystem::path directory = folder.value_or(defaultGeneratedMediaFolder());
    std::filesystem::create_directories(directory);
    // Decoding comes before any file is written, so unreadable bytes leave no picture behind.
    // Writing the decoded pixels anew makes the .png ending true whatever format arrived.
    auto decoded = imaging::decodeEncodedPicture(picture.data.data(), picture.data.size(), 16'384, 70'000'000);
    if (!decoded) throw StudioError(kAIPictureUnreadableMessage);
    // The first eight characters of a random UUID tell pictures of one provider apart, as in
    // "Gemini 생성 1a2b3c4d".
    const std::string stem = std::string(label(provider)) + " 생성 " + Uuid::random().toString().substr(0, 8);
    const std::filesystem::path file = directory / (stem + ".png");
    if (!imaging::writePictureAsPng(*decoded, file.string())) throw StudioError(kAIPictureUnwritableMessage);
    const Json sidecar{{"provider", std::string(rawValue(provider))},
                       {"requestedModel", imageModel},
                       {"created", isoTimestamp(Date::now())}};
    writeFileAtomically(directory / (stem + ".json"), sidecar.dump(2));
    return makeAsset(file.string());
}

}  // namespace kavri
