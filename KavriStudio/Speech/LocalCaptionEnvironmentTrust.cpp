/*
 * Decides whether a Python interpreter and a model folder can be relied on, and turns them into a
 * trust record. The environment and the model are verified apart from each other, through
 * bothChecked, and trustOf takes volume UUIDs and file identities once both have passed.
 * LocalCaptionASRConfiguration::verified builds a new configuration from the user's choices, while
 * reverify repeats the work for a stored one and compares the two records. Every refusal leaves as
 * an exception, so a caller never receives a half-filled record.
 */
#include "Speech/LocalCaptionEnvironmentTrust.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <regex>

#include "LocalAI/LocalAIStartup.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {

// These limits are in bytes: 536'870'912 is 512 MiB, 2'097'152 is 2 MiB, 8'388'608 is 8 MiB and
// 17'179'869'184 is 16 GiB.
constexpr std::uint64_t kInterpreterLimit = 536'870'912;
constexpr std::int64_t kEnvironmentLimit = 16384;
constexpr std::uint64_t kPackageFileLimit = 2'097'152;
constexpr std::int64_t kModelConfigurationLimit = 16384;
constexpr std::uint64_t kWeightsLimit = 17'179'869'184;  // a large-v3 model in float32 is about 6 GiB
constexpr std::int64_t kVocabularyLimit = 8'388'608;
constexpr std::int64_t kPreprocessorLimit = 16384;
// The language count of the large-v3 vocabulary, on which every Whisper model with 128 mel bands
// (large-v3, its turbo and distilled forms) is built; the others have 99 languages and 80 bands.
constexpr std::size_t kLargeV3Languages = 100;
// Counts the "python3.N" folders under "lib", not its other entries; eight pass and a ninth is
// refused.
constexpr std::size_t kLibraryFolderLimit = 8;

// Accepts "python", "python3" and "python3.11", but not "python2" or "python3.11-config", because
// regex_match has to cover the whole name.
bool isInterpreterName(const std::string& name) {
    static const std::regex pattern("^python3(\\.[0-9]+)?$");
    return name == "python" || std::regex_match(name, pattern);
}

// The lambda takes unsigned char because std::tolower is undefined for the negative values a plain
// char may hold.
std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Both size bounds are inclusive, so (2, 2) asks for a pair and a minimum of 0 lets an empty array
// pass. Elements must be integers of zero or more; 3.0 written as a fraction is refused.
bool isWholeNumberArray(const Json& value, std::size_t minimum, std::size_t maximum) {
    if (!value.is_array() || value.size() < minimum || value.size() > maximum) return false;
    for (const Json& element : value)
        if (!element.is_number_integer() || element.get<std::int64_t>() < 0) return false;
    return true;
}

// A Whisper model converted for the runtime: its "config.json" names the language tokens and the
// suppressed tokens, and "alignment_heads" are pairs of whole numbers; a "tokenizer.json" lies
// beside it so that the runtime never fetches one.
void checkModelConfiguration(const Json& configuration) {
    if (!configuration.is_object()) throw StudioError(kSpeechModelMessage);
    // At least one language token is required. The number of entries matters again later: melBands
    // reads it without checking that the key exists, so this check has to run first.
    if (!configuration.contains("lang_ids") || !isWholeNumberArray(configuration.at("lang_ids"), 1, 200))
        throw StudioError(kSpeechModelMessage);
    // Both lists must be present but may be empty.
    for (const char* key : {"suppress_ids", "suppress_ids_begin"})
        if (!configuration.contains(key) || !isWholeNumberArray(configuration.at(key), 0, 1000))
            throw StudioError(kSpeechModelMessage);
    // This key may be absent. When present, [[5, 3], [7, 0]] passes and [[5, 3, 1]] does not.
    if (configuration.contains("alignment_heads")) {
        const Json& heads = configuration.at("alignment_heads");
        if (!heads.is_array() || heads.size() > 2048) throw StudioError(kSpeechModelMessage);
        for (const Json& head : heads)
            if (!isWholeNumberArray(head, 2, 2)) throw StudioError(kSpeechModelMessage);
    }
}

// The mel bands of the model's audio front end, which the runtime takes from the model folder's
// "preprocessor_config.json" and otherwise assumes to be 80.
int melBands(const Json& configuration) { return configuration.at("lang_ids").size() == kLargeV3Languages ? 128 : 80; }

// The declared size must agree with the language count: with 100 language tokens "feature_size"
// has to be 128, with 99 it has to be 80. A missing "sampling_rate" is accepted, a present one
// must be the integer 16000.
void checkPreprocessor(const Json& preprocessor, int bands) {
    if (!preprocessor.is_object() || !preprocessor.contains("feature_size")) throw StudioError(kSpeechModelMessage);
    const Json& size = preprocessor.at("feature_size");
    if (!size.is_number_integer() || size.get<std::int64_t>() != bands) throw StudioError(kSpeechModelMessage);
    if (preprocessor.contains("sampling_rate")) {
        const Json& rate = preprocessor.at("sampling_rate");
        if (!rate.is_number_integer() || rate.get<std::int64_t>() != 16000) throw StudioError(kSpeechModelMessage);
    }
}

// The error_code overload makes a lookup that fails count as absent instead of throwing. Links are
// followed, so a dangling link is absent too.
bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The first of the named files that the model folder holds; a folder with none is refused by name.
std::filesystem::path requiredModelFile(const std::filesystem::path& model, std::initializer_list<const char*> names) {
    // The order of the names is the order of preference. When none is found the message joins them
    // all, as in "vocabulary.json 또는 vocabulary.txt".
    std::string listed;
    for (const char* name : names) {
        if (fileExists(model / name)) return model / name;
        listed += (listed.empty() ? "" : " 또는 ") + std::string(name);
    }
    throw StudioError(speechModelFileMissingMessage(listed));
}

// Looks at the path as written and, where it can be resolved, at the path behind its links, since
// the two may lie on different volumes. The map is keyed by mount path, so a volume met twice is
// stored once, and volumes without a UUID are left out.
void recordVolumes(const std::filesystem::path& path, std::map<std::string, std::string>& volumes) {
    std::vector<std::filesystem::path> forms{path.lexically_normal()};
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) forms.push_back(resolved);
    for (const std::filesystem::path& form : forms)
        if (const auto mounted = mountedLocalAIVolume(form); mounted && !mounted->uuid.empty())
            volumes[mounted->mountPath] = mounted->uuid;
}

bool unicodeScalarsValid(std::string_view text) { return unicodeScalars(text).has_value(); }

// "pyvenv.cfg", read; a Python without one is no virtual environment at all.
Bytes environmentConfiguration(const std::filesystem::path& environment) {
    try {
        return readRegularFile((environment / "pyvenv.cfg").string(), kEnvironmentLimit, kSpeechEnvironmentTooLargeMessage);
    } catch (const PosixError& e) {
        // Just the missing file is turned into advice on creating an environment; other errors,
        // such as denied access, keep their own code.
        if (e.errnoValue() == ENOENT) throw StudioError(kSpeechNotEnvironmentMessage);
        throw;
    }
}

}  // namespace

std::string speechModelFileMissingMessage(const std::string& names) {
    return "음성 모델 폴더에 " + names + " 파일이 없습니다. 변환된 모델 폴더를 그대로 선택하세요.";
}

namespace {

// The interpreter of an isolated environment and the one library folder that holds the pinned runtime.
struct VerifiedEnvironment {
    // For "/home/u/env/bin/python3" the environment is "/home/u/env", and sitePackages is a folder
    // such as "/home/u/env/lib/python3.11/site-packages".
    std::filesystem::path environment, sitePackages;
};

// Runs from the interpreter's name and place through the isolation setting to the installed
// package, and stops at the first failure. Nothing is executed; the version is read from the
// package's metadata.
VerifiedEnvironment verifiedEnvironment(const std::filesystem::path& python) {
    // Interpreter shape.
    if (!python.is_absolute() || !isInterpreterName(python.filename().string()) ||
        python.parent_path().filename() != "bin" || ::access(python.c_str(), X_OK) != 0)
        throw StudioError(kSpeechInterpreterMessage);
    std::error_code typeError;
    // A folder can pass the X_OK test above, because for folders that bit means search permission,
    // so the type is tested as well. Links are followed, which lets an environment whose python is
    // a link to another interpreter pass.
    if (!std::filesystem::is_regular_file(python, typeError)) throw StudioError(kSpeechInterpreterMessage);

    // Isolation.
    const std::filesystem::path environment = python.parent_path().parent_path();
    const Bytes configuration = environmentConfiguration(environment);
    // Lower-casing lets "= False" pass as well as "= false"; the spaces around the equals sign
    // have to be as written here.
    if (!unicodeScalarsValid(configuration.view()) ||
        lowerCased(std::string(configuration.view())).find("include-system-site-packages = false") == std::string::npos)
        throw StudioError(kSpeechIsolationMessage);

    // Library folders.
    static const std::regex libraryName("^python3\\.[0-9]+$");
    std::vector<std::filesystem::path> candidates;
    for (const auto& entry : std::filesystem::directory_iterator(environment / "lib"))
        if (std::regex_match(entry.path().filename().string(), libraryName)) candidates.push_back(entry.path() / "site-packages");
    if (candidates.size() > kLibraryFolderLimit) throw StudioError(kSpeechLibraryLayoutMessage);
    // A directory iterator gives entries in no fixed order, so sorting makes the search below
    // repeatable.
    std::sort(candidates.begin(), candidates.end());

    // Package location and version.
    std::vector<std::filesystem::path> holding;
    for (const auto& candidate : candidates)
        if (fileExists(candidate / kSpeechPackageLoader)) holding.push_back(candidate);
    // Two holders are refused like none: with the runtime under both python3.11 and python3.12, it
    // would be unclear which copy the record describes.
    if (holding.size() != 1) throw StudioError(kSpeechPackageMissingMessage);
    const std::filesystem::path sitePackages = holding.front();
    // The line break is part of the text searched for, so that "Version: 1.2.10" is not taken for
    // 1.2.1.
    const Bytes metadata = readRegularFile((sitePackages / kSpeechPackageMetadata).string(), std::int64_t(kPackageFileLimit),
                                           kSpeechMetadataTooLargeMessage);
    if (!unicodeScalarsValid(metadata.view()) ||
        std::string(metadata.view()).find(std::string("Version: ") + kSpeechPackageVersion + "\n") == std::string::npos)
        throw StudioError(kSpeechVersionMessage);
    return {environment, sitePackages};
}

// The model configuration, the files the runtime opens beside it, and the weights.
struct VerifiedModel {
    std::filesystem::path tokenizer, vocabulary, weights;
    // Empty when a model with 80 bands comes without the file; trustOf then records no identity
    // for it.
    std::optional<std::filesystem::path> preprocessor;
};

// The settings are checked before the neighbouring files because they decide which of those are
// needed. The weights are merely located here; their contents are not parsed.
VerifiedModel verifiedModel(const std::filesystem::path& model) {
    if (!model.is_absolute()) throw StudioError(kSpeechModelMessage);
    const Bytes modelConfiguration = readRegularFile((model / "config.json").string(), kModelConfigurationLimit,
                                                     kSpeechModelTooLargeMessage);
    const Json modelSettings = json::parse(modelConfiguration.view(), 16);
    checkModelConfiguration(modelSettings);
    VerifiedModel found;
    found.tokenizer = requiredModelFile(model, {"tokenizer.json"});
    found.vocabulary = requiredModelFile(model, {"vocabulary.json", "vocabulary.txt"});
    // A model with 128 bands must bring this file, and requiredModelFile refuses the folder
    // without it. With 80 bands it may be missing, but a file that is there has to agree with the
    // model.
    if (melBands(modelSettings) != 80 || fileExists(model / "preprocessor_config.json")) {
        found.preprocessor = requiredModelFile(model, {"preprocessor_config.json"});
        const Bytes settings = readRegularFile(found.preprocessor->string(), kPreprocessorLimit, kSpeechModelTooLargeMessage);
        checkPreprocessor(json::parse(settings.view(), 16), melBands(modelSettings));
    }
    found.weights = requiredModelFile(model, {"model.bin"});
    return found;
}

// Runs both checks, so that a problem with one never hides what the other needs: a single
// failure is thrown as it is, two are told together, the environment's first.
template <typename Environment, typename Model>
auto bothChecked(Environment environment, Model model) {
    // The exceptions are kept rather than thrown at once, so the model check still runs after the
    // environment check has failed.
    std::exception_ptr environmentFailure, modelFailure;
    std::optional<decltype(environment())> environmentResult;
    std::optional<decltype(model())> modelResult;
    try {
        environmentResult.emplace(environment());
    } catch (...) {
        environmentFailure = std::current_exception();
    }
    try {
        modelResult.emplace(model());
    } catch (...) {
        modelFailure = std::current_exception();
    }
    if (environmentFailure && modelFailure)
        throw StudioError(userFacingMessage(environmentFailure, "speech environment") + "\n" +
                          userFacingMessage(modelFailure, "speech model"));
    // Rethrowing the stored exception keeps its type, which the joined message above gives up for
    // StudioError.
    if (environmentFailure) std::rethrow_exception(environmentFailure);
    if (modelFailure) std::rethrow_exception(modelFailure);
    // Both results hold a value here, since either failure has already left the function.
    return std::pair{std::move(*environmentResult), std::move(*modelResult)};
}

// Expects paths that both checks have passed, and records what they relied on. The limits match
// those used for reading, so a file that passed verification is measured against the same bound.
LocalCaptionASRTrust trustOf(const std::filesystem::path& python, const std::filesystem::path& model,
                             const VerifiedEnvironment& environment, const VerifiedModel& files) {
    // Volumes.
    LocalCaptionASRTrust trust;
    // The weights are listed apart from the model folder because "model.bin" may be a link to a
    // file on another volume.
    for (const auto& path : {python, model, files.weights}) recordVolumes(path, trust.volumeUUIDs);

    // Identities.
    trust.python = LocalCaptionFileIdentity::of(python, kInterpreterLimit);
    trust.environment = LocalCaptionFileIdentity::of(environment.environment / "pyvenv.cfg", kEnvironmentLimit);
    trust.loader = LocalCaptionFileIdentity::of(environment.sitePackages / kSpeechPackageLoader, kPackageFileLimit);
    trust.metadata = LocalCaptionFileIdentity::of(environment.sitePackages / kSpeechPackageMetadata, kPackageFileLimit);
    trust.modelConfiguration = LocalCaptionFileIdentity::of(model / "config.json", kModelConfigurationLimit);
    trust.weights = LocalCaptionFileIdentity::of(files.weights, kWeightsLimit);
    trust.tokenizer = LocalCaptionFileIdentity::of(files.tokenizer, kVocabularyLimit);
    trust.vocabulary = LocalCaptionFileIdentity::of(files.vocabulary, kVocabularyLimit);
    if (files.preprocessor) trust.preprocessor = LocalCaptionFileIdentity::of(*files.preprocessor, kPreprocessorLimit);
    trust.sitePackages = environment.sitePackages.string();
    return trust;
}

}  // namespace

LocalCaptionASRTrust verifyEnvironmentTrust(const std::filesystem::path& python, const std::filesystem::path& model) {
    const auto [environment, files] = bothChecked([&] { return verifiedEnvironment(python); }, [&] { return verifiedModel(model); });
    return trustOf(python, model, environment, files);
}

LocalCaptionASRConfiguration LocalCaptionASRConfiguration::verified(const std::string& pythonPath,
                                                                    const std::string& modelFolderPath) {
    // The empty model path is refused inside the second check and not before it, so a user with a
    // bad environment and no model hears of both at once.
    auto [environment, selected] = bothChecked([&] { return verifiedEnvironment(pythonPath); }, [&] {
        if (modelFolderPath.empty()) throw StudioError(kSpeechNoModelChosenMessage);
        LocalCaptionModelSelection selection = LocalCaptionModelSelection::resolving(modelFolderPath);
        // Verification works on the resolved folder: choosing "/m" with the single version
        // "/m/snapshots/abc" checks "/m/snapshots/abc", which is also what the configuration
        // stores as its model path.
        const VerifiedModel files = verifiedModel(selection.modelPath);
        return std::pair{std::move(selection), files};
    });
    LocalCaptionModelSelection& selection = selected.first;
    LocalCaptionASRConfiguration configuration;
    configuration.pythonPath = pythonPath;
    configuration.modelPath = selection.modelPath;
    configuration.trust = trustOf(pythonPath, selection.modelPath, environment, selected.second);
    // The bookmark has to be attached before the selection is copied into the configuration on the
    // next line, or the stored copy would lack it.
    selection.attachBookmark();
    configuration.modelSelection = selection;
    return configuration;
}

// Confirms that the chosen folder is still the one selected and that the version still lies inside
// it, then repeats the whole verification. Returns an unchanged copy of this configuration, or
// throws.
LocalCaptionASRConfiguration LocalCaptionASRConfiguration::reverify() const {
    std::optional<LocalCaptionModelSelection::Access> access;
    if (modelSelection) {
        access = modelSelection->access();
        if (modelSelection->modelPath != modelPath) throw StudioError(kSpeechModelFolderChangedMessage);
        modelSelection->validateRepositoryLayout();
    }
    const LocalCaptionASRTrust fresh = verifyEnvironmentTrust(pythonPath, modelPath);
    // A configuration with no stored record is refused like one whose record differs, because
    // there is nothing to compare the fresh one with.
    if (!trust || fresh != *trust) throw StudioError(kSpeechEnvironmentChangedMessage);
    if (access) access->end();
    return *this;
}

}  // namespace kavri
