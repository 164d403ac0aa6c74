#include "ui/detail_tabs.h"

#include "ui/detail_analysis_wnd.h"
#include "ui/detail_tab.h"
#include "ui/hours_tab.h"
#include "ui/questions_tab.h"
#include "ui/sets_tab.h"
#include "ui/users_tab.h"

namespace ui {

std::vector<DetailTabKind> DetailTabKinds() {
    // One line a tab, in the order of the tab bar, for example
    //     MakeDetailTabKind<CQuestionsTab>("questions", "問題"),
    return {
        MakeDetailTabKind<CQuestionsTab>("questions", "問題"),
        MakeDetailTabKind<CSetsTab>("sets", "問題集"),
        MakeDetailTabKind<CHoursTab>("hours", "時間帯"),
        MakeDetailTabKind<CUsersTab>("users", "ユーザー"),
    };
}

void AddDetailTabs(CDetailAnalysisWnd& window, const std::vector<DetailTabKind>& kinds) {
    for (const DetailTabKind& kind : kinds) window.addTab(kind.make(), kind.label, kind.key);
}

}  // namespace ui
