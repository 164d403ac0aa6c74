// CSelectSectionDlg: the question-set chooser (template 130).
//
// Shows a prompt and the host's whole element hierarchy in a
// CMyFolderTreeCtrl, with the element `m_sectionId` selected and its folders
// expanded when the window opens.  "選択(&O)" (or Enter) takes the selected
// item's element id into `m_sectionId` (-1 when nothing is selected; 0 for
// the root item) and closes with IDOK; "キャンセル", Escape and the close box
// close with IDCANCEL and leave `m_sectionId` as it was.  No kind is checked:
// a folder or the root can be chosen.  The tree is filled afresh every time
// the window opens, through the caller's handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/sqliteplus.h"
#include "ui/dialog_builder.h"
#include "ui/folder_tree_ctrl.h"

namespace ui {

class CSelectSectionDlg : public TemplateDialog {
    Q_OBJECT
  public:
    // `statement` is used, not copied: the caller keeps it alive while the
    // window runs.
    explicit CSelectSectionDlg(const sqliteplus::StatementPtr& statement,
                               QWidget* parent = nullptr);

    // true: controls to members; false: members to controls.
    void UpdateData(bool saveAndValidate);
    // Runs once, when the window is first shown (exec shows it).
    bool OnInitDialog();
    void OnOK();

    std::string m_message;                // the prompt in control 1098
    CMyFolderTreeCtrl* m_tree = nullptr;  // control 1211
    int32_t m_sectionId = 0;  // in: the element to select; out (after OK): the chosen one
    const sqliteplus::StatementPtr& m_statement;

  protected:
    void OnCommand(int id) override;
    void showEvent(QShowEvent* event) override;

  private:
    void DoDataExchange(bool saveAndValidate);

    bool m_initialised = false;
};

// The analysis window's chooser: runs CSelectSectionDlg modally over `owner`
// with the prompt "解析する問題集を選択してください" and `current` selected;
// the element id taken by OK (-1 when nothing was selected), nothing when the
// chooser was closed otherwise.  The owner stands where the framework would
// put the active window as owner of a dialog given no parent.
std::optional<int32_t> RunSelectSectionDlg(const sqliteplus::StatementPtr& db, int32_t current,
                                           QWidget* owner);

}  // namespace ui
