// The tabs of the 詳細分析 window, in their order.  A tab is added by one
// line in DetailTabKinds (detail_tabs.cpp); while there is none, the menu
// item that opens the window is disabled.
#pragma once

#include <functional>
#include <vector>

#include <QString>

namespace ui {

class CDetailAnalysisWnd;
class CDetailTab;

struct DetailTabKind {
    QString key;    // for CDetailAnalysisWnd::showTab: "questions", "sets", "hours", "users"
    QString label;  // on the tab
    std::function<CDetailTab*()> make;
};

// The kind of tab T, made with no arguments.
template <typename T>
DetailTabKind MakeDetailTabKind(const char* key, const char* label) {
    return {QString::fromUtf8(key), QString::fromUtf8(label),
            []() -> CDetailTab* { return new T; }};
}

// Every tab of the window.
std::vector<DetailTabKind> DetailTabKinds();

// Adds a tab of each kind to `window`, in order.
void AddDetailTabs(CDetailAnalysisWnd& window,
                   const std::vector<DetailTabKind>& kinds = DetailTabKinds());

}  // namespace ui
