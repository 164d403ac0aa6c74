// The window follows the host file.  Before an analysis and before the
// chooser reads the folder tree, the connection's copy of the host file is
// made again when the host changed the file since (SqliteConnection::refresh);
// a failed read throws and the caller reports it, the old copy kept.
//
// The user list stays as it was read when the window opened.  The chosen set
// is the one whose path the box shows: after a new read its id still stands
// when it still has that path; otherwise the path is resolved again, and a
// path that no longer resolves gives -1, as at start-up.  An open 詳細分析
// window follows the new copy.
#include "model/model.h"
#include "ui/analysis_dlg.h"

namespace ui {

// Returns whether the copy was made again.
bool CAnalysisDlg::FollowHostFile() {
    if (!m_context.connection->refresh()) return false;
    FollowChosenSet(m_context.connection->createStatement());
    FollowDetailSoon();
    return true;
}

void CAnalysisDlg::FollowChosenSet(const sqliteplus::StatementPtr& db) {
    // The root folder, or no choice: no path to follow.
    if (m_sectionPath.empty()) return;
    std::string path;
    if (m_sectionId > 0 && model::getElementPath(db, m_sectionId, path) && path == m_sectionPath)
        return;
    m_sectionId = model::resolveElementPath(db, schema::kRootFolder, m_sectionPath);
}

}  // namespace ui
