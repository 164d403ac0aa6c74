// The window's resources: dialog templates 100 (about box), 102 (the
// analysis window) and 130 (the question-set chooser), menu 129, the string table, the ids the code
// refers to and the version constant.  A further template is added as one more table in
// resources.cpp and one more entry of FindDialogTemplate.
#pragma once

#include <string>

#include "ui/dialog_template.h"

namespace ui {

// The version constant: the project's (ORV_VERSION, set by the build).
inline constexpr const char* kVersion = ORV_VERSION;

// Dialogs, menu, icon.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_ANALYSIS = 102;
inline constexpr int IDD_SELECT_SECTION = 130;
inline constexpr int IDR_MAINMENU = 129;
inline constexpr int IDR_MAINFRAME = 128;

// Strings.
inline constexpr int IDS_ABOUTBOX = 101;

// Controls of the analysis window.
inline constexpr int IDC_REPORT = 1000;
inline constexpr int IDC_ANALYZE = 1001;
inline constexpr int IDC_FROM_DATE = 1003;
inline constexpr int IDC_FROM_TIME = 1004;
inline constexpr int IDC_TO_DATE = 1005;
inline constexpr int IDC_TO_TIME = 1006;
inline constexpr int IDC_HISTORY = 1007;
inline constexpr int IDC_NOW = 1008;
inline constexpr int IDC_SELECT_SECTION = 1009;
inline constexpr int IDC_PRESET = 1010;
inline constexpr int IDC_USER = 1011;
inline constexpr int IDC_SCOPE_ALL = 1012;
inline constexpr int IDC_SCOPE_SMART = 1013;
inline constexpr int IDC_SCOPE_ONE = 1014;
inline constexpr int IDC_SECTION_PATH = 1015;
inline constexpr int IDC_INCLUDE_UNLEARNED = 1016;
inline constexpr int IDC_COPY = 1017;

// Controls of the about box.
inline constexpr int IDC_VERSION_LABEL = 1002;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Controls of the question-set chooser (with IDOK and IDCANCEL).
inline constexpr int IDC_SELECT_MESSAGE = 1098;
inline constexpr int IDC_FOLDER_TREE = 1211;

// Menu commands.
inline constexpr int ID_APP_EXIT = 32773;
inline constexpr int ID_APP_ABOUT = 32774;
inline constexpr int ID_TOOL_OPTIONS = 32776;
inline constexpr int ID_TOOL_CHARTS = 32777;
inline constexpr int ID_TOOL_CALENDAR = 32778;
inline constexpr int ID_TOOL_DETAIL = 32779;
inline constexpr int ID_FILE_SAVE_PAGE = 32780;

// The template of dialog `id`, or nullptr.
const DialogTemplate* FindDialogTemplate(int id);
// The menu `id`, or nullptr.
const MenuTemplate* FindMenuTemplate(int id);
// String `id` of the string table; empty when there is none.
std::string LoadString(int id);

}  // namespace ui
