/*
 * Shows the program's name and version in a box built from a template, which OK closes as
 * accepted.
 */
#include "ui/about_dlg.h"

#include <QLabel>

#include "ui/resources.h"

namespace ui {

// The base class is constructed first, so the label exists when OnInitDialog looks it up.
CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(IDD_ABOUTBOX, parent) { OnInitDialog(); }

void CAboutDlg::OnInitDialog() {
    item<QLabel>(IDC_VERSION_LABEL)
        ->setText(QStringLiteral("ORV Quillet Version %1").arg(QString::fromUtf8(kVersion)));
}

void CAboutDlg::OnCommand(int id) {
    if (id == IDOK) accept();
}

}  // namespace ui
