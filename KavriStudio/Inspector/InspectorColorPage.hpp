#pragma once

#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The colour pages of the inspector; the raw values are their Korean titles.
enum class InspectorColorPage { light, balance, mixer, curves, grading, perceptual, point, detail, look, batch };
KAVRI_ENUM(InspectorColorPage, {InspectorColorPage::light, "빛"}, {InspectorColorPage::balance, "화이트밸런스 · 채도"},
           {InspectorColorPage::mixer, "색상 혼합"}, {InspectorColorPage::curves, "곡선"},
           {InspectorColorPage::grading, "컬러 휠"}, {InspectorColorPage::perceptual, "지각 색상"},
           {InspectorColorPage::point, "포인트 색상"}, {InspectorColorPage::detail, "디테일 · 노이즈"},
           {InspectorColorPage::look, "필름 · LUT"}, {InspectorColorPage::batch, "일괄 작업"})

// The pages a workspace offers, in case order: batch only for RAW, point colour only for
// photo workspaces.
inline std::vector<InspectorColorPage> offeredColorPages(Workspace workspace) {
    std::vector<InspectorColorPage> pages;
    for (const auto& [page, raw] : kInspectorColorPageRawValues) {
        if (page == InspectorColorPage::batch && workspace != Workspace::raw) continue;
        if (page == InspectorColorPage::point && usesTimeline(workspace)) continue;
        pages.push_back(page);
    }
    return pages;
}

}  // namespace kavri
