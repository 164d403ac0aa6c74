/*
 * Lets the user pick an element from a folder tree and hands back its id. The first show event
 * copies the prompt into the label, fills the tree and selects the element in m_sectionId. The OK
 * button and a double-click on a question set both end in OnOK, which stores the selection before
 * accepting; cancelling rejects without touching m_sectionId.
 */
#include "ui/select_section_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "model/schema.h"
#include "ui/resources.h"

namespace ui {
namespace {

// Returning nullptr for other ids leaves those controls to the template builder's own handling.
QWidget* MakeFolderTree(const ControlTemplate& control, QWidget* parent) {
    return control.id == IDC_FOLDER_TREE ? new CMyFolderTreeCtrl(parent) : nullptr;
}

}  // namespace

CSelectSectionDlg::CSelectSectionDlg(const sqliteplus::StatementPtr& statement, QWidget* parent)
    : TemplateDialog(IDD_SELECT_SECTION, parent, MakeFolderTree), m_statement(statement) {
    m_tree = item<CMyFolderTreeCtrl>(IDC_FOLDER_TREE);
    // A double-click on a question set chooses it, as 選択 would; on a
    // folder it opens or closes the folder.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, CFolderTreeCtrl::kKindRole).toInt() ==
                        static_cast<int>(schema::ElementKind::QuestionSet)) {
            m_tree->setCurrentItem(item);
            OnOK();
        }
    });
}

void CSelectSectionDlg::DoDataExchange(bool saveAndValidate) {
    auto* message = item<QLabel>(IDC_SELECT_MESSAGE);
    if (saveAndValidate)
        m_message = message->text().toStdString();
    else
        message->setText(QString::fromStdString(m_message));
}

void CSelectSectionDlg::UpdateData(bool saveAndValidate) { DoDataExchange(saveAndValidate); }

void CSelectSectionDlg::showEvent(QShowEvent* event) {
    // Show events come again when a hidden window is shown again; the flag keeps a later one from
    // refilling the tree and losing the user's selection.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    TemplateDialog::showEvent(event);
}

bool CSelectSectionDlg::OnInitDialog() {
    UpdateData(false);
    // The tree needs its items before one of them can be selected.
    m_tree->FillTree(m_statement);
    m_tree->SelectElement(m_sectionId);
    UpdateData(false);
    // The first tab stop, the OK button, has the focus.
    GetDlgItem(IDOK)->setFocus();
    return true;
}

void CSelectSectionDlg::OnOK() {
    m_sectionId = m_tree->GetSelectedElementId();
    UpdateData(true);
    accept();
}

void CSelectSectionDlg::OnCommand(int id) {
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        reject();
}

std::optional<int32_t> RunSelectSectionDlg(const sqliteplus::StatementPtr& db, int32_t current,
                                           QWidget* owner) {
    CSelectSectionDlg chooser(db, owner);
    chooser.m_message = "解析する問題集を選択してください";
    chooser.m_sectionId = current;
    if (chooser.exec() != IDOK) return std::nullopt;
    return chooser.m_sectionId;
}

}  // namespace ui
