/*
 * Converts the list of editing skills to JSON and back and holds both directions to the same
 * limits. Loading reads the file, decodes it and validates the result; writing validates first,
 * encodes, checks the size and then replaces the file. Without a file, loading answers with the
 * built-in skills, which reach the disk only when a caller writes them. Nothing is cached here, so
 * each load reads the disk again.
 */
#include "AIEditing/AIEditingSkill.hpp"

#include <sys/stat.h>
#include <unordered_set>

#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {
namespace {

constexpr std::int64_t kSkillFileLimit = 1'500'000;
constexpr const char* kBuiltInSource =
    "HyperFrames 문서를 참고하여 KAVRI 지원 명령에 맞게 수정 · Apache-2.0 · 8be76fc86cda5b2a77d0ee23b65f582e85376042";

}  // namespace

void to_json(Json& j, const AIEditingSkill& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "instructions", v.instructions);
    json::put(j, "enabled", v.enabled);
    json::put(j, "source", v.source);
}

// A missing "enabled" is not filled in from the struct's default of true: the key is required like
// the others.
void from_json(const Json& j, AIEditingSkill& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<std::string>(j, "name");
    v.instructions = json::required<std::string>(j, "instructions");
    v.enabled = json::required<bool>(j, "enabled");
    v.source = json::required<std::string>(j, "source");
}

std::filesystem::path skillsFileURL() { return AppFolders::current().applicationSupport / "AI" / "skills.json"; }

std::vector<AIEditingSkill> defaultSkills() {
    // The ids are fixed so that each call gives the same ones. AIEditingStore looks up a skill by
    // id in a freshly loaded list, and random ids would never match while no file exists.
    return {
        {*Uuid::parse("A6028178-5D0E-4F6A-8651-44AC153AA001"), "컷 구성",
         "사용자가 지목한 클립만 편집합니다. 컷 길이는 sourceIn과 duration으로 조절하고 원본 길이를 넘지 "
         "않습니다. 장면 순서를 바꿀 때는 트랙과 start를 명시하고 원치 않는 겹침을 만들지 않습니다. 듣지 않고 "
         "말이 잘렸는지 확인했다고 말하지 않습니다. 요청에 맥락이 부족하면 message로 묻고 actions는 비워 둡니다.",
         true, kBuiltInSource},
        {*Uuid::parse("A6028178-5D0E-4F6A-8651-44AC153AA002"), "모션과 키프레임",
         "AI 명령은 클립 로컬 시간에서 x/y/scale/opacity 키프레임을 추가하거나 바꿉니다. 새 키 다음 구간은 "
         "선형이며 기존 키는 곡선 설정을 유지합니다. 앱의 모션 도구와 달리 이 명령에는 이징, 회전, 3D가 "
         "없습니다. 의도하지 않은 점프를 막으려면 클립 시작과 끝의 값을 밝히고, 기존 키프레임과 겹치는 시간을 "
         "확인합니다. 지원하지 않는 작업을 했다고 말하지 않습니다.",
         true, kBuiltInSource},
        {*Uuid::parse("A6028178-5D0E-4F6A-8651-44AC153AA003"), "오디오 정리",
         "AI 오디오 명령은 volume과 fadeIn/fadeOut만 설정합니다. 같은 클립에 영상이 있으면 페이드가 화면 "
         "불투명도도 바꾸므로, 소리만 줄이는 페이드는 오디오 클립에 적용합니다. 앱의 오디오 도구와 AI 명령이 할 "
         "수 있는 일을 구분합니다. EQ, 리버브, 공간 폭 같은 앱 기능을 설정했거나 라우드니스(LUFS)나 말소리를 "
         "분석했다고 말하지 않습니다. 페이드는 클립 duration보다 길지 않습니다. 사용자에게 없는 음악 파일을 "
         "만들지 않고, 외부 URL을 명령으로 실행하지 않습니다.",
         true, kBuiltInSource},
    };
}

void validateSkills(const std::vector<AIEditingSkill>& skills) {
    auto fail = [] { throw StudioError(kSkillLimitsMessage); };
    if (skills.size() > 40) fail();
    std::unordered_set<Uuid> ids;
    for (const AIEditingSkill& s : skills) {
        // insert() reports false for an id already seen, which refuses duplicates. Lengths count
        // user-perceived characters, so a Hangul syllable of three bytes counts as one.
        if (!ids.insert(s.id).second || isBlank(s.name) || graphemeCount(s.name) > 80 || s.instructions.empty() ||
            graphemeCount(s.instructions) > 6'000 || graphemeCount(s.source) > 1'000)
            fail();
    }
}

std::vector<AIEditingSkill> loadSkills(const std::filesystem::path& file) {
    Bytes bytes;
    try {
        bytes = readRegularFile(file.string(), kSkillFileLimit, kSkillFileTooLargeMessage);
    } catch (const PosixError& e) {
        // Only a missing file means a first start. Other errors go to the caller, so that an
        // unreadable list is not mistaken for an absent one.
        if (e.errnoValue() == ENOENT) return defaultSkills();
        throw;
    }
    auto skills = json::decode<std::vector<AIEditingSkill>>(json::parse(bytes.view()));
    validateSkills(skills);
    return skills;
}

void writeSkills(const std::vector<AIEditingSkill>& skills, const std::filesystem::path& file) {
    validateSkills(skills);
    std::filesystem::create_directories(file.parent_path());
    const std::string encoded = json::encode(skills).dump();
    // The character limits do not bound the bytes, since one perceived character may hold many
    // code points. This check keeps the written file within the limit loadSkills reads with.
    if (encoded.size() > static_cast<std::size_t>(kSkillFileLimit)) throw StudioError(kSkillEncodingTooLargeMessage);
    writeFileAtomically(file, encoded);
    if (::chmod(file.c_str(), 0600) != 0) throwPosixError("chmod");
}

std::string readSkillMarkdown(const std::filesystem::path& file) {
    const Bytes bytes = readRegularFile(file.string(), 64'000, kSkillMarkdownSizeMessage);
    std::string text(bytes.view());
    // The encoding is checked before the characters are counted, so bad UTF-8 gets its own
    // message.
    if (!unicodeScalars(text)) throw StudioError(kSkillMarkdownEncodingMessage);
    if (graphemeCount(text) > 6'000) throw StudioError(kSkillMarkdownLengthMessage);
    return text;
}

}  // namespace kavri
