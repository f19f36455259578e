/*
 * Carries on-device AI failures as one exception type: callers branch on the stored case, while
 * the base class receives the Korean text looked up for it at construction.
 */
#pragma once

#include <string>

#include "Platform/Foundation/Errors.hpp"

namespace kavri {

// The failures of the on-device AI operations; what() is the Korean description.
class OwnAIError : public UserFacingError {
public:
    enum class Case { missingModels, invalidModel, invalidImage, invalidRecipe, encoding };

    explicit OwnAIError(Case c) : UserFacingError(description(c)), case_(c) {}
    Case errorCase() const { return case_; }

    static std::string description(Case c) {
        switch (c) {
            case Case::missingModels: return "카브리 AI 모델을 찾을 수 없습니다.";
            case Case::invalidModel: return "카브리 AI 모델 형식을 읽을 수 없습니다.";
            case Case::invalidImage: return "사진의 크기 또는 색상 정보를 읽을 수 없습니다.";
            case Case::invalidRecipe: return "AI 색감 설정을 읽을 수 없습니다.";
            case Case::encoding: return "선택 영역을 저장하지 못했습니다.";
        }
        // Reached only by a value that is none of the enumerators, since each case above returns.
        return {};
    }

private:
    Case case_;
};

}  // namespace kavri
