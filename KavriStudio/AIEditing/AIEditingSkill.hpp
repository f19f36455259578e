#pragma once

// Editing skills: short named instructions that travel with every request as quoted optional
// guidance. The list lives in "skills.json" (owner read and write only) and is written whole on
// every change.

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

struct AIEditingSkill {
    Uuid id;
    std::string name;
    std::string instructions;
    bool enabled = true;
    std::string source;  // "사용자 저장", or where a built-in skill came from
    friend bool operator==(const AIEditingSkill&, const AIEditingSkill&) = default;
};

void to_json(Json& j, const AIEditingSkill& v);
void from_json(const Json& j, AIEditingSkill& v);

// "skills.json" in the folder "AI" of the application's data folder.
std::filesystem::path skillsFileURL();
// The three built-in skills used while no skills file exists.
std::vector<AIEditingSkill> defaultSkills();
// At most 40 skills with distinct ids; names not blank and at most 80 characters; instructions
// 1…6,000 characters; sources at most 1,000 characters.
void validateSkills(const std::vector<AIEditingSkill>& skills);
// The list in the file, or the built-in skills when there is no file; throws for anything else.
std::vector<AIEditingSkill> loadSkills(const std::filesystem::path& file);
void writeSkills(const std::vector<AIEditingSkill>& skills, const std::filesystem::path& file);
// A Markdown file of at most 64,000 bytes and 6,000 characters, as UTF-8 text.
std::string readSkillMarkdown(const std::filesystem::path& file);

inline constexpr const char* kUserSkillSource = "사용자 저장";
inline constexpr const char* kSkillLimitsMessage = "스킬은 최대 40개, 이름 80자, 지침 6,000자까지 저장할 수 있습니다.";
inline constexpr const char* kSkillFileTooLargeMessage = "스킬 저장 파일이 너무 큽니다.";
inline constexpr const char* kSkillEncodingTooLargeMessage = "스킬 저장 파일은 1.5MB 이하여야 합니다.";
inline constexpr const char* kSkillMarkdownSizeMessage = "MD 파일은 64KB 이하로 선택하세요.";
inline constexpr const char* kSkillMarkdownEncodingMessage = "UTF-8 형식의 MD 파일을 선택하세요.";
inline constexpr const char* kSkillMarkdownLengthMessage = "스킬 지침은 6,000자 이하로 정리한 뒤 가져오세요.";

}  // namespace kavri
