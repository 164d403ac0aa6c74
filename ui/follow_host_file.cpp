// The window follows the host file.  Before an analysis and before the
// chooser reads the folder tree, the connection's copy of the host file is
// made again when the host changed the file since (SqliteConnection::refresh);
// a failed read throws, the old copy kept.  The commands go through
// FollowHostFileOrTell, or PrepareOnHostFile when they prepare a request on
// the copy, so that each failure reaches the user as the same one box.
//
// The user list stays as it was read when the window opened.  The chosen set
// is the one whose path the box shows: after a new read its id still stands
// when it still has that path; otherwise the path is resolved again, and a
// path that no longer resolves gives -1, as at start-up.  An open 詳細分析
// window follows the new copy.
#include "model/model.h"
#include "ui/analysis_dlg.h"
#include "ui/database_error.h"
#include "ui/message_box.h"

namespace ui {

// Returns whether the copy was made again.
bool CAnalysisDlg::FollowHostFile() {
    if (!m_context.connection->refresh()) return false;
    FollowChosenSet(m_context.connection->createStatement());
    FollowDetailSoon();
    return true;
}

bool CAnalysisDlg::FollowHostFileOrTell() {
    try {
        FollowHostFile();
        return true;
    } catch (const sqliteplus::SqliteException& e) {
        ShowDatabaseError(this, e);
        return false;
    }
}

std::optional<QString> CAnalysisDlg::PrepareOnHostFile(
    report::AnalysisRequest& request, std::FILE* diagnostics,
    const std::function<void(const sqliteplus::StatementPtr&)>& work) {
    try {
        FollowHostFile();
        sqliteplus::StatementPtr db = m_context.connection->createStatement();
        report::PrepareRequest(request, db, m_sectionId, diagnostics);
        if (work) work(db);
    } catch (const report::AnalysisError& e) {
        return QString::fromUtf8(e.what());
    } catch (const sqliteplus::SqliteException& e) {
        return DatabaseErrorText(e);
    }
    return std::nullopt;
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
