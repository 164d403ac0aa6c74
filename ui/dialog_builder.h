// Windows made from dialog templates.
//
// TemplateDialog builds the controls of a template as Qt widgets, each placed
// at its position converted from dialog units with the dialog font's metrics,
// in template (tab) order, and a menu bar from the template's menu.  Controls
// are found by id (GetDlgItem), menu commands by command id (FindCommand).
//
// Dialog units: the font's base width is the average width of the 52 Latin
// letters, rounded as the dialog manager rounds it, and its base height the
// font's height; a horizontal unit is base width / 4 and a vertical unit
// base height / 8.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QDialog>
#include <QFont>

#include "ui/dialog_template.h"

class QAction;
class QMenuBar;

namespace ui {

struct DialogUnits {
    int baseX = 8;
    int baseY = 16;

    static DialogUnits ForFont(const QFont& font);
    int toX(int units) const;
    int toY(int units) const;
};

// How a control follows a window made larger than its template
// (TemplateDialog::allowResizing): it keeps its place and size unless told
// to take the extra width, the extra height, or to keep its distance from
// the right edge.
enum Anchor : int {
    kAnchorNone = 0,
    kAnchorGrowWidth = 1 << 0,
    kAnchorGrowHeight = 1 << 1,
    kAnchorRight = 1 << 2,
};
using AnchorOf = std::function<int(const ControlTemplate&)>;

// Makes a widget for a control of a kind the builder should not make itself
// (a tree control of a class of its own, say); nullptr for the builder's own.
using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

class TemplateDialog : public QDialog {
    Q_OBJECT
  public:
    // Builds dialog `templateId` (see resources.h); `factory` may supply widgets.
    explicit TemplateDialog(int templateId, QWidget* parent = nullptr,
                            const ControlFactory& factory = {});

    const DialogTemplate& dialogTemplate() const { return *template_; }
    const DialogUnits& units() const { return units_; }
    // The widget of control `id`, or nullptr.
    QWidget* GetDlgItem(int id) const;
    template <typename W>
    W* item(int id) const {
        return qobject_cast<W*>(GetDlgItem(id));
    }
    // The menu item of command `id`, or nullptr.
    QAction* FindCommand(int id) const;
    QMenuBar* menuBar() const { return menuBar_; }
    // The widget that holds the controls (below the menu bar).
    QWidget* client() const { return client_; }

    // Lets the window be made larger than its template (never smaller), the
    // controls following it as `anchorOf` says of each.
    void allowResizing(const AnchorOf& anchorOf);

  protected:
    // Called for every menu command.
    virtual void OnCommand(int /*id*/) {}
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* makeControl(const ControlTemplate& control, const ControlFactory& factory);

    const DialogTemplate* template_;
    DialogUnits units_;
    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    std::map<int, QWidget*> controls_;
    std::map<int, QAction*> commands_;
    // Every control in template order, with its place at the template's size
    // and, once resizing is allowed, how it follows the window.
    struct Placed {
        QWidget* widget;
        QRect rect;
        int anchor = kAnchorNone;
    };
    std::vector<Placed> placed_;
    QSize templateSize_;  // of the client area
    int menuHeight_ = 0;
    bool resizable_ = false;
};

}  // namespace ui
