// Dialog templates, menus and strings as data.
//
// A dialog template lists the controls of one window in tab order: id, kind,
// text, position and size in dialog units, and style flags.  Dialog units
// are relative to the dialog font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height
// (see dialog_builder.h).  Controls without an id of their own (labels,
// group boxes) carry kNoId.
#pragma once

#include <cstdint>
#include <span>

namespace ui {

inline constexpr int kNoId = -1;

enum class ControlKind {
    Edit,  // single-line, or multi-line with kMultiline
    PushButton,
    DefPushButton,   // the default push button of the dialog
    DateTimePicker,  // a full date-time; shown as a date unless told otherwise
    GroupBox,
    DropDownList,  // a combo box whose list is chosen from, never typed into
    Label,
    RadioButton,
    CheckBox,
    Icon,  // the application icon
    TreeView,
};

// Style flags of a control or a dialog.
enum Style : uint32_t {
    kTabStop = 1u << 0,
    kGroup = 1u << 1,
    kBorder = 1u << 2,
    kVScroll = 1u << 3,
    kHScroll = 1u << 4,
    kMultiline = 1u << 5,
    kAutoHScroll = 1u << 6,  // multi-line: no word wrap
    kWantReturn = 1u << 7,   // Enter starts a new line instead of pressing the default button
    kReadOnly = 1u << 8,
    kShortDate = 1u << 9,    // date picker showing yyyy/MM/dd, whatever the locale
    kUpDown = 1u << 10,      // date picker with a spin control instead of a calendar
    kRightAlign = 1u << 11,  // calendar drop-down aligned to the right edge
    kStaticEdge = 1u << 12,
    kNoPrefix = 1u << 13,  // "&" is shown as it is
    kTreeButtons = 1u << 14,
    kTreeLines = 1u << 15,
    kTreeLinesAtRoot = 1u << 16,
    kShowSelAlways = 1u << 17,
    // dialog styles
    kCaption = 1u << 20,
    kSysMenu = 1u << 21,
    kModalFrame = 1u << 22,
    kAppWindow = 1u << 23,
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // UTF-8; empty for none
    int x, y, cx, cy;  // dialog units
    uint32_t style;
};

struct DialogTemplate {
    int id;
    const char* caption;
    const char* fontFace;  // the face the template names; see fonts.h for what is used
    int pointSize;
    int cx, cy;  // client size in dialog units
    uint32_t style;
    int menuId;  // 0: no menu
    std::span<const ControlTemplate> controls;
};

struct MenuItemTemplate {
    int command;
    const char* text;
};

struct MenuPopupTemplate {
    const char* text;
    std::span<const MenuItemTemplate> items;
};

struct MenuTemplate {
    int id;
    std::span<const MenuPopupTemplate> popups;
};

}  // namespace ui
