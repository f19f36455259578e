/*
 * Remembers which kinds of AI transfer the user agreed to, and words the question. A scope becomes
 * one id string, and the ledger reads and rewrites a list of these strings in the user defaults on
 * each call, keeping no copy of its own.
 */
#include "AIEditing/AITransferConsent.hpp"

#include <algorithm>

namespace kavri {

// Each field takes part in the id, so switching the model or starting to include names needs a new
// agreement.
std::string AITransferScope::id() const {
    return "v1|" + std::string(rawValue(provider)) + "|" + std::string(apiHost(provider)) + "|" + model + "|" +
           (imageMode ? "image" : "edit") + "|" + (includeMediaNames ? "names" : "no-names");
}

void to_json(Json& j, const AITransferScope& v) {
    j = Json::object();
    json::put(j, "provider", v.provider);
    json::put(j, "model", v.model);
    json::put(j, "imageMode", v.imageMode);
    json::put(j, "includeMediaNames", v.includeMediaNames);
}

void from_json(const Json& j, AITransferScope& v) {
    json::requireObject(j);
    v.provider = json::required<AIProvider>(j, "provider");
    v.model = json::required<std::string>(j, "model");
    v.imageMode = json::required<bool>(j, "imageMode");
    v.includeMediaNames = json::required<bool>(j, "includeMediaNames");
}

std::vector<std::string> AITransferConsentLedger::entries() const {
    return defaults_.get<std::vector<std::string>>(kKey).value_or(std::vector<std::string>{});
}

bool AITransferConsentLedger::contains(const AITransferScope& scope) const {
    const auto list = entries();
    return std::find(list.begin(), list.end(), scope.id()) != list.end();
}

void AITransferConsentLedger::record(const AITransferScope& scope) {
    auto list = entries();
    const std::string id = scope.id();
    // Removing the id first moves a repeated agreement to the newest end and avoids duplicates.
    std::erase(list, id);
    list.push_back(id);
    // With 41 entries, end - 40 is the second one, so just the oldest goes.
    if (list.size() > kLimit) list.erase(list.begin(), list.end() - kLimit);
    defaults_.set(kKey, list);
}

void AITransferConsentLedger::reset() { defaults_.remove(kKey); }

std::string transferDescription(const AITransferScope& scope) {
    if (scope.imageMode) return "현재 요청과 활성 편집 스킬을 전송합니다.";
    return std::string("현재 요청, 최근 대화 최대 8개, 활성 편집 스킬과 타임라인 편집 정보를 전송합니다. ") +
           (scope.includeMediaNames ? "미디어·클립·색상 노드 이름도 포함합니다."
                                    : "타임라인의 미디어·클립·색상 노드 이름은 번호로 대체합니다.");
}

}  // namespace kavri
