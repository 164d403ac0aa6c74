// The resource tables.  Positions and sizes are dialog units; the order of a
// dialog's controls is its tab order.
#include "ui/resources.h"

#include <array>
#include <map>

namespace ui {
namespace {

using K = ControlKind;

// The report box ends 7 units short of the dialog's edges: 7 + 413 = 420 of 427 across and 149 +
// 202 = 351 of 358 down, so a change of its size has to be matched in the dialog template. By the
// Windows convention kGroup opens a group that runs to the next kGroup: the three radio buttons
// form one group, which the path box ends, and a control put between them must not carry the flag.
// The third radio button has no text; the path box at 209, just past 197 + 10, stands beside it
// instead.
constexpr ControlTemplate kAnalysisControls[] = {
    {IDC_REPORT, K::Edit, "", 7, 149, 413, 202,
     kMultiline | kBorder | kVScroll | kHScroll | kAutoHScroll | kWantReturn | kTabStop},
    {IDC_ANALYZE, K::DefPushButton, "解析開始", 7, 124, 300, 19, kTabStop},
    {IDC_FROM_DATE, K::DateTimePicker, "", 14, 21, 91, 15, kShortDate | kRightAlign | kTabStop},
    {IDC_FROM_TIME, K::DateTimePicker, "", 110, 21, 41, 15, kUpDown | kTabStop},
    {kNoId, K::GroupBox, "解析対象期間", 7, 7, 413, 58, 0},
    {IDC_HISTORY, K::DropDownList, "", 228, 22, 105, 127, kVScroll | kTabStop},
    {kNoId, K::Label, "履歴：", 187, 24, 25, 8, 0},
    {kNoId, K::Label, "から", 157, 24, 17, 8, 0},
    {IDC_TO_DATE, K::DateTimePicker, "", 14, 41, 91, 15, kShortDate | kRightAlign | kTabStop},
    {IDC_TO_TIME, K::DateTimePicker, "", 110, 41, 41, 15, kUpDown | kRightAlign | kTabStop},
    {kNoId, K::Label, "まで", 157, 44, 17, 8, 0},
    {IDC_NOW, K::PushButton, "現在時刻", 366, 41, 44, 14, kTabStop},
    {kNoId, K::Label, "一括指定：", 187, 44, 41, 8, 0},
    {IDC_PRESET, K::DropDownList, "", 228, 42, 105, 142, kVScroll | kTabStop},
    {kNoId, K::GroupBox, "解析オプション", 7, 70, 413, 49, 0},
    {IDC_SCOPE_ALL, K::RadioButton, "全問題集", 55, 84, 48, 10, kGroup},
    {IDC_SCOPE_SMART, K::RadioButton, "スマート学習リスト", 107, 84, 88, 10, 0},
    {IDC_SCOPE_ONE, K::RadioButton, "", 197, 85, 10, 8, 0},
    {IDC_SECTION_PATH, K::Edit, "", 209, 82, 177, 14,
     kBorder | kReadOnly | kAutoHScroll | kTabStop | kGroup},
    {kNoId, K::Label, "問題集：", 14, 85, 33, 8, 0},
    {kNoId, K::Label, "ユーザ：", 14, 101, 33, 8, 0},
    {IDC_USER, K::DropDownList, "", 55, 99, 76, 142, kVScroll | kTabStop},
    {IDC_SELECT_SECTION, K::PushButton, "選択", 390, 82, 21, 14, kTabStop},
    {IDC_INCLUDE_UNLEARNED, K::CheckBox, "正答率別の問題数に未学習の問題を含める", 158, 100, 168,
     10, kTabStop},
    {IDC_COPY, K::PushButton, "クリップボードにコピー", 316, 124, 104, 19, kTabStop},
};

// kNoPrefix makes an & in the version label show as itself rather than underline the next letter.
constexpr ControlTemplate kAboutControls[] = {
    {kNoId, K::Icon, "", 11, 9, 18, 21, 0},
    {IDC_VERSION_LABEL, K::Label, "", 40, 10, 137, 8, kNoPrefix},
    {IDOK, K::DefPushButton, "OK", 178, 7, 50, 16, kTabStop | kGroup},
    {kNoId, K::Label, "Orvalis の学習記録を読んでレポートにします", 40, 32, 170, 8, 0},
};

// kShowSelAlways keeps the chosen folder marked while the focus is on a button. The tree ends at 8
// + 267 = 275, which leaves 8 units before the buttons at 283.
constexpr ControlTemplate kSelectSectionControls[] = {
    {IDOK, K::DefPushButton, "選択(&O)", 283, 7, 62, 14, kTabStop},
    {IDCANCEL, K::PushButton, "キャンセル", 283, 24, 62, 14, kTabStop},
    {IDC_SELECT_MESSAGE, K::Label, "", 8, 7, 267, 13, kStaticEdge},
    {IDC_FOLDER_TREE, K::TreeView, "", 8, 26, 267, 201,
     kBorder | kTabStop | kTreeButtons | kTreeLines | kTreeLinesAtRoot | kShowSelAlways},
};

// The menu id ties this dialog to kMainMenu; the other two dialogs give 0, for which
// FindMenuTemplate returns nullptr. The caption is separate from kAppTitle, which message boxes
// use, so changing one leaves the other as it was.
constexpr DialogTemplate kAnalysisDialog{IDD_ANALYSIS,
                                         "ORV Quillet",
                                         "ＭＳ ゴシック",
                                         10,
                                         427,
                                         358,
                                         kCaption | kSysMenu | kModalFrame | kAppWindow,
                                         IDR_MAINMENU,
                                         kAnalysisControls};

constexpr DialogTemplate kAboutDialog{IDD_ABOUTBOX,
                                      "バージョン情報 OrvTamo",
                                      "MS UI Gothic",
                                      9,
                                      235,
                                      55,
                                      kCaption | kSysMenu | kModalFrame,
                                      0,
                                      kAboutControls};

constexpr DialogTemplate kSelectSectionDialog{IDD_SELECT_SECTION,
                                              "問題集の選択",
                                              "MS Shell Dlg",
                                              8,
                                              352,
                                              234,
                                              kCaption | kSysMenu | kModalFrame,
                                              0,
                                              kSelectSectionControls};

constexpr MenuItemTemplate kFileItems[] = {{ID_FILE_SAVE_PAGE, "学習ページとして保存(&P)..."},
                                           {ID_APP_EXIT, "終了(&X)"}};
constexpr MenuItemTemplate kToolItems[] = {{ID_TOOL_OPTIONS, "オプション(&O)"},
                                           {ID_TOOL_CHARTS, "学習グラフ(&G)..."},
                                           {ID_TOOL_CALENDAR, "学習カレンダー(&C)..."},
                                           {ID_TOOL_DETAIL, "詳細分析(&D)..."}};
constexpr MenuItemTemplate kHelpItems[] = {{ID_APP_ABOUT, "バージョン情報(&V)"}};
constexpr MenuPopupTemplate kMainPopups[] = {
    {"ファイル(&F)", kFileItems},
    {"ツール(&T)", kToolItems},
    {"ヘルプ(&H)", kHelpItems},
};
constexpr MenuTemplate kMainMenu{IDR_MAINMENU, kMainPopups};

// Strings and controls share one range of keys: the hint for the history list is filed under the
// control's own id, 1007. A new string id must therefore differ from the controls' ids too, since
// a map keeps only one entry for a key.
const std::map<int, const char*>& StringTable() {
    static const std::map<int, const char*> table = {
        {IDS_ABOUTBOX, "バージョン情報 OrvTamo(&A)..."},
        {IDC_HISTORY, "クリップボードにコピーした日時の履歴です"},
    };
    return table;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
    // The count has to grow together with the entries: a fourth entry with 3 left here does not
    // compile, while a 4 without its entry leaves a null pointer that the loop below would
    // dereference.
    static constexpr std::array<const DialogTemplate*, 3> all = {&kAboutDialog, &kAnalysisDialog,
                                                                 &kSelectSectionDialog};
    for (const DialogTemplate* t : all)
        if (t->id == id) return t;
    // Ids of other resources end here as well: 129, the menu's, matches none of 100, 102 and 130.
    // A pointer that is found refers to static data, so it stays valid for the whole run and is
    // not the caller's to delete.
    return nullptr;
}

const MenuTemplate* FindMenuTemplate(int id) { return id == kMainMenu.id ? &kMainMenu : nullptr; }

std::string LoadString(int id) {
    const auto& table = StringTable();
    auto it = table.find(id);
    // An unknown id and an entry with empty text would look the same to the caller.
    return it == table.end() ? std::string() : std::string(it->second);
}

}  // namespace ui
