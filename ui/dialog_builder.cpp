/*
 * Builds a dialog from a template: the constructor looks the template up, measures its font to fix
 * the size of a dialog unit, then adds the menu bar and, below it, the controls. Each widget comes
 * from makeControl, which asks the caller's factory first and otherwise makes a standard one. The
 * places recorded in placed_ during building are the baseline from which resizeEvent works out
 * every later layout. The window has a fixed size until allowResizing is called.
 */
#include "ui/dialog_builder.h"

#include <algorithm>
#include <stdexcept>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "ui/app_icon.h"
#include "ui/fonts.h"
#include "ui/resources.h"

namespace ui {

// Dividing the width of 52 letters by 26 gives twice the average, so adding 1 and halving rounds
// it to the nearest pixel. A total of 390 gives 15, then 16 / 2 = 8; a total of 364 gives 14, then
// 15 / 2 = 7.
DialogUnits DialogUnits::ForFont(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    units.baseX = (letters / 26 + 1) / 2;
    units.baseY = metrics.height();
    return units;
}

// Adding half the divisor rounds to the nearest pixel: with baseX 7, 5 units are (35 + 2) / 4 = 9.
// toY does the same with eighths: with baseY 15, 14 units are (210 + 4) / 8 = 26.
int DialogUnits::toX(int units) const { return (units * baseX + 2) / 4; }
int DialogUnits::toY(int units) const { return (units * baseY + 4) / 8; }

TemplateDialog::TemplateDialog(int templateId, QWidget* parent, const ControlFactory& factory)
    : QDialog(parent), template_(FindDialogTemplate(templateId)) {
    // The template is kept by pointer and read again by allowResizing, so it must live as long as
    // the dialog.
    if (!template_) throw std::invalid_argument("no dialog template " + std::to_string(templateId));
    const QFont font = DialogFont(template_->pointSize);
    // Set before any child exists: the children inherit this font, and makeControl measures list
    // rows with it.
    setFont(font);
    units_ = DialogUnits::ForFont(font);

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // CustomizeWindowHint switches off the default title bar hints, so the title and close button
    // appear only when the template's style asks for them.
    if (template_->style & kCaption) flags |= Qt::WindowTitleHint;
    if (template_->style & kSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(QString::fromUtf8(template_->caption));
    setWindowIcon(AppIcon());

    int menuHeight = 0;
    // Without a menu, menuHeight stays 0 and the controls start at the top of the window.
    if (const MenuTemplate* menu = FindMenuTemplate(template_->menuId)) {
        menuBar_ = new QMenuBar(this);
        for (const MenuPopupTemplate& popup : menu->popups) {
            QMenu* m = menuBar_->addMenu(QString::fromUtf8(popup.text));
            for (const MenuItemTemplate& entry : popup.items) {
                QAction* action = m->addAction(QString::fromUtf8(entry.text));
                action->setObjectName(QStringLiteral("command%1").arg(entry.command));
                const int command = entry.command;
                connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
                // If two items share a command id, both still call OnCommand, but FindCommand
                // returns the later one.
                commands_[command] = action;
            }
        }
        // Measured once the popups are added, because the bar's height depends on its entries.
        menuHeight = menuBar_->sizeHint().height();
    }

    const int width = units_.toX(template_->cx);
    const int height = units_.toY(template_->cy);
    client_ = new QWidget(this);
    client_->setGeometry(0, menuHeight, width, height);
    if (menuBar_) menuBar_->setGeometry(0, 0, width, menuHeight);
    for (const ControlTemplate& control : template_->controls) {
        QWidget* widget = makeControl(control, factory);
        // One entry per control, in template order, because allowResizing pairs the two lists by
        // index. The geometry is read back from the widget since makeControl may have shortened a
        // drop-down list.
        placed_.push_back({widget, widget->geometry()});
        widget->setProperty("controlId", control.id);
        // Controls without an id are placed and resized like the others, but GetDlgItem cannot
        // find them.
        if (control.id != kNoId) {
            widget->setObjectName(QStringLiteral("control%1").arg(control.id));
            controls_[control.id] = widget;
        }
    }
    // Group boxes only frame the controls drawn over them.
    for (QGroupBox* box : client_->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        box->lower();
    templateSize_ = QSize(width, height);
    menuHeight_ = menuHeight;
    setFixedSize(width, height + menuHeight);
}

void TemplateDialog::allowResizing(const AnchorOf& anchorOf) {
    for (std::size_t i = 0; i < placed_.size(); ++i)
        placed_[i].anchor = anchorOf(template_->controls[i]);
    const QSize least(templateSize_.width(), templateSize_.height() + menuHeight_);
    // The constructor's setFixedSize set both limits, so both have to be replaced before the
    // window can grow.
    setMinimumSize(least);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Changing a window flag hides a window that is already visible, so allowResizing belongs
    // before the dialog is shown.
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resizable_ = true;
}

void TemplateDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!resizable_) return;
    // Clamping to the template's size keeps dx and dy from going negative. With a 400 x 300
    // template and a menu of 20, a 500 x 370 window gives dx 100 and dy 50.
    const int width = std::max(this->width(), templateSize_.width());
    const int height = std::max(this->height() - menuHeight_, templateSize_.height());
    client_->setGeometry(0, menuHeight_, width, height);
    if (menuBar_) menuBar_->setGeometry(0, 0, width, menuHeight_);
    const int dx = width - templateSize_.width(), dy = height - templateSize_.height();
    for (const Placed& p : placed_) {
        // Starts from the recorded rectangle, not the current one, so repeated resizing adds up no
        // error. The flags combine: kAnchorRight together with kAnchorGrowWidth would move the
        // right edge by twice dx.
        QRect r = p.rect;
        if (p.anchor & kAnchorRight) r.translate(dx, 0);
        if (p.anchor & kAnchorGrowWidth) r.setWidth(r.width() + dx);
        if (p.anchor & kAnchorGrowHeight) r.setHeight(r.height() + dy);
        p.widget->setGeometry(r);
    }
}

QWidget* TemplateDialog::GetDlgItem(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QAction* TemplateDialog::FindCommand(int id) const {
    auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second;
}

// Long because every kind of control a template holds is one case of one
// switch, each the few settings its widget takes from the template's styles.
QWidget* TemplateDialog::makeControl(const ControlTemplate& control,
                                     const ControlFactory& factory) {
    const QString text = QString::fromUtf8(control.text);
    const uint32_t style = control.style;
    QRect rect(units_.toX(control.x), units_.toY(control.y), units_.toX(control.cx),
               units_.toY(control.cy));
    // A widget from the factory skips the switch, so its text, its styles and any connection to
    // OnCommand are the factory's business. The tree styles, tab stop and geometry below still
    // apply to it.
    QWidget* widget = factory ? factory(control, client_) : nullptr;
    if (!widget) {
        switch (control.kind) {
            case ControlKind::Edit:
                if (style & kMultiline) {
                    auto* edit = new QPlainTextEdit(client_);
                    edit->setLineWrapMode((style & kAutoHScroll) ? QPlainTextEdit::NoWrap
                                                                 : QPlainTextEdit::WidgetWidth);
                    edit->setVerticalScrollBarPolicy((style & kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
                    edit->setHorizontalScrollBarPolicy((style & kHScroll) ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
                    // Otherwise Tab would type a tab character and the keyboard could not leave
                    // the field.
                    edit->setTabChangesFocus(true);
                    edit->setReadOnly(style & kReadOnly);
                    widget = edit;
                } else {
                    auto* edit = new QLineEdit(client_);
                    edit->setReadOnly(style & kReadOnly);
                    edit->setFrame(style & kBorder);
                    widget = edit;
                }
                break;
            case ControlKind::PushButton:
            case ControlKind::DefPushButton: {
                auto* button = new QPushButton(text, client_);
                button->setDefault(control.kind == ControlKind::DefPushButton);
                const int command = control.id;
                // Buttons report through the same OnCommand as menu items, so a button and a menu
                // item with equal ids run the same handler.
                connect(button, &QPushButton::clicked, this,
                        [this, command] { OnCommand(command); });
                widget = button;
                break;
            }
            case ControlKind::DateTimePicker: {
                auto* picker = new QDateTimeEdit(client_);
                // The date as the report and the history box write it, in
                // every locale (a picker shown as a time says so later).
                picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
                picker->setCalendarPopup(!(style & kUpDown));
                picker->setTimeSpec(Qt::LocalTime);
                widget = picker;
                break;
            }
            case ControlKind::GroupBox:
                widget = new QGroupBox(text, client_);
                break;
            case ControlKind::DropDownList: {
                auto* combo = new QComboBox(client_);
                combo->setEditable(false);
                combo->setInsertPolicy(QComboBox::NoInsert);
                // The template's height is that of the open list.
                const int rowHeight = QFontMetrics(font()).height() + 2;
                // One row is taken off for the closed box: a height of 160 with rows of 16 gives
                // 10 - 1 = 9 visible items. Very small heights still give one.
                combo->setMaxVisibleItems(std::max(1, rect.height() / rowHeight - 1));
                // Must follow the row count, which needs the full height; from here on the
                // rectangle is that of the closed box.
                rect.setHeight(std::min(rect.height(), combo->sizeHint().height()));
                widget = combo;
                break;
            }
            case ControlKind::Label: {
                auto* label = new QLabel(text, client_);
                // Keeps text that looks like markup, including text set later, from being rendered
                // as rich text.
                label->setTextFormat(Qt::PlainText);
                if (style & kStaticEdge) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                widget = label;
                break;
            }
            case ControlKind::RadioButton:
                // Qt makes radio buttons with the same parent exclusive, so all those made here
                // form one group under client_.
                widget = new QRadioButton(text, client_);
                break;
            case ControlKind::CheckBox:
                widget = new QCheckBox(text, client_);
                break;
            case ControlKind::Icon: {
                auto* label = new QLabel(client_);
                // Each side is capped at 32 pixels, so a 42 x 20 rectangle asks for a 32 x 20
                // icon.
                label->setPixmap(AppIcon().pixmap(rect.size().boundedTo(QSize(32, 32))));
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                widget = label;
                break;
            }
            case ControlKind::TreeView:
                widget = new QTreeWidget(client_);
                break;
        }
    }
    // A tree control, the builder's or the factory's, takes the template's styles.
    if (auto* tree = qobject_cast<QTreeWidget*>(widget);
        tree && control.kind == ControlKind::TreeView) {
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(style & kTreeLinesAtRoot);
        tree->setFrameShape((style & kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
    }
    // Tab visits the template's tab stops only.
    if (!(style & kTabStop) && (widget->focusPolicy() & Qt::TabFocus))
        widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~Qt::TabFocus));
    // Done last because the drop-down case may have changed the rectangle; the constructor then
    // records this geometry.
    widget->setGeometry(rect);
    return widget;
}

}  // namespace ui
