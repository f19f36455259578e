#pragma once

// The values local speech recognition passes between its steps: the saved setup (interpreter,
// model folder and the identities recorded when both were verified), one file's identity, the
// frozen clip to transcribe, the user's options and the worker's result.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Captions/SubtitleCue.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

class StudioStore;

inline constexpr const char* kSpeechOptionsMessage = "음성 언어와 최대 구간을 확인하세요.";
inline constexpr const char* kSpeechFileMessage = "음성 인식 파일을 확인하세요.";
inline constexpr const char* kSpeechResultRangeMessage = "자동 자막의 구간을 확인하세요.";
inline constexpr const char* kSpeechSegmentMessage = "음성 인식 결과의 자막 구간 또는 문장을 확인하세요.";

// One file as it was when it was examined; any rewrite, move or touch breaks equality.
struct LocalCaptionFileIdentity {
    std::string path;  // links resolved, standardised
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t bytes = 0;
    double modified = 0;  // seconds since 1970, compared exactly

    friend bool operator==(const LocalCaptionFileIdentity&, const LocalCaptionFileIdentity&) = default;

    // The identity of the regular file at `path` (links followed), refusing an empty file or one
    // over `maximumBytes` with kSpeechFileMessage; a file that cannot be examined throws PosixError.
    static LocalCaptionFileIdentity of(const std::filesystem::path& path,
                                       std::uint64_t maximumBytes = std::numeric_limits<std::uint64_t>::max());
};
void to_json(Json& j, const LocalCaptionFileIdentity& v);
void from_json(const Json& j, LocalCaptionFileIdentity& v);

// What the last verification relied on, so that any later change is found.
struct LocalCaptionASRTrust {
    LocalCaptionFileIdentity python;              // the interpreter, links resolved
    LocalCaptionFileIdentity environment;         // "pyvenv.cfg"
    LocalCaptionFileIdentity loader;              // the speech package's transcription module
    LocalCaptionFileIdentity metadata;            // the pinned release's METADATA
    LocalCaptionFileIdentity modelConfiguration;  // the model's "config.json"
    LocalCaptionFileIdentity weights;             // the model's "model.bin"
    // What else the runtime opens in the model folder: "tokenizer.json", the vocabulary
    // ("vocabulary.json" or "vocabulary.txt") and "preprocessor_config.json" where there is one.
    // Absent only in records made before they were recorded, which then no longer match.
    std::optional<LocalCaptionFileIdentity> tokenizer;
    std::optional<LocalCaptionFileIdentity> vocabulary;
    std::optional<LocalCaptionFileIdentity> preprocessor;
    std::string sitePackages;                     // the one site-packages holding the package
    std::map<std::string, std::string> volumeUUIDs;  // removable mount point → file system UUID

    friend bool operator==(const LocalCaptionASRTrust&, const LocalCaptionASRTrust&) = default;
};
void to_json(Json& j, const LocalCaptionASRTrust& v);
void from_json(const Json& j, LocalCaptionASRTrust& v);

// The model folder the user chose, resolved to one version folder, with a mark of the chosen
// folder that tells when it was moved or replaced later.
struct LocalCaptionModelSelection {
    std::string selectedRootPath;
    std::string modelPath;
    bool isRepository = false;
    std::optional<Bytes> bookmark;  // at most kBookmarkLimit bytes
    bool scopedBookmark = false;    // always false here: the system has no security scopes

    static constexpr std::size_t kBookmarkLimit = 16384;
    static constexpr std::size_t kSnapshotEntryLimit = 32;

    friend bool operator==(const LocalCaptionModelSelection&, const LocalCaptionModelSelection&) = default;

    // Resolves the chosen folder: a version folder holding "config.json", or a repository whose
    // "snapshots" folder holds exactly one version folder. Throws StudioError or PosixError.
    static LocalCaptionModelSelection resolving(const std::filesystem::path& chosen);
    // For a repository: the version folder lies directly under snapshots and resolves, with its
    // "config.json", inside the chosen folder. Throws StudioError.
    void validateRepositoryLayout() const;
    // Records the chosen folder's device and inode as the bookmark; never fails.
    void attachBookmark();

    // An open use of the chosen folder; end() closes it.
    struct Access {
        std::filesystem::path url;
        bool active = false;
        void end() { active = false; }
    };
    // Reaches the chosen folder, refusing one that was moved or replaced since the bookmark.
    Access access() const;
};
void to_json(Json& j, const LocalCaptionModelSelection& v);
void from_json(const Json& j, LocalCaptionModelSelection& v);

// The user's speech recognition setup, kept in the user defaults.
struct LocalCaptionASRConfiguration {
    std::string pythonPath;  // as chosen, links not resolved
    std::string modelPath;   // the version folder holding "config.json"
    std::optional<LocalCaptionASRTrust> trust;
    std::optional<LocalCaptionModelSelection> modelSelection;

    friend bool operator==(const LocalCaptionASRConfiguration&, const LocalCaptionASRConfiguration&) = default;

    // A new verified configuration from the user's two choices (LocalCaptionEnvironmentTrust.cpp).
    static LocalCaptionASRConfiguration verified(const std::string& pythonPath, const std::string& modelFolderPath);
    // Verifies again and returns the configuration unchanged, or throws when anything recorded
    // has changed.
    LocalCaptionASRConfiguration reverify() const;
};
void to_json(Json& j, const LocalCaptionASRConfiguration& v);
void from_json(const Json& j, LocalCaptionASRConfiguration& v);

struct LocalCaptionASROptions {
    std::string language = "ko";  // "auto", "ko", "en", "ja", "zh"
    int maximumMinutes = 10;      // 1 to 30

    friend bool operator==(const LocalCaptionASROptions&, const LocalCaptionASROptions&) = default;
    void validate() const;
};

// The clip to transcribe, frozen when the user starts.
struct LocalCaptionASRSelection {
    Uuid session;
    std::uint64_t revision = 0;
    StudioProject project;
    Uuid clipID;

    friend bool operator==(const LocalCaptionASRSelection&, const LocalCaptionASRSelection&) = default;

    // Freezes the store's selected clip; throws StudioError with the maximum-minutes message.
    static LocalCaptionASRSelection freeze(const StudioStore& store, const std::string& language, int maximumMinutes);
    const TimelineClip& clip() const;
    // The store still shows this very project, session, revision and selected clip, and is idle.
    bool isCurrent(const StudioStore& store) const;
};

struct LocalCaptionASRSegment {
    double start = 0;  // seconds from the start of the transcribed audio
    double end = 0;
    std::string text;
    friend bool operator==(const LocalCaptionASRSegment&, const LocalCaptionASRSegment&) = default;
};
void to_json(Json& j, const LocalCaptionASRSegment& v);
void from_json(const Json& j, LocalCaptionASRSegment& v);

// The worker's answer ("result.json").
struct LocalCaptionASRResult {
    std::int64_t schema = 1;
    std::optional<Uuid> requestID;
    std::vector<LocalCaptionASRSegment> segments;
    bool truncated = false;  // more speech followed the last segment than one result carries

    friend bool operator==(const LocalCaptionASRResult&, const LocalCaptionASRResult&) = default;

    // The segments as timeline cues of the clip whose source was transcribed: placed by its start
    // and speed and cut at its end. Throws StudioError; no cue is returned when one segment fails.
    std::vector<SubtitleCue> subtitleCues(const TimelineClip& clip) const;
};
void to_json(Json& j, const LocalCaptionASRResult& v);
void from_json(const Json& j, LocalCaptionASRResult& v);

// A scalar of the control set other than tab and line feed.
bool containsDisallowedControlCharacter(std::string_view text);

// The clip's source span: duration × speed (no speed counts as 1).
double localCaptionSourceSpan(const TimelineClip& clip);

}  // namespace kavri
