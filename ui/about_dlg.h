// CAboutDlg: the about box (template 100), the program's name and version.
#pragma once

#include "ui/dialog_builder.h"

namespace ui {

class CAboutDlg : public TemplateDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    void OnInitDialog();

  protected:
    void OnCommand(int id) override;
};

}  // namespace ui
