/*
 * Keeps the last state it was given, either a request or the reason there is none, and passes it
 * to the tabs. A tab added later receives that state at once, and the tabs' analysis signals leave
 * as the window's own. Tabs are looked up by a key stored on the tab as a dynamic property.
 */
#include "ui/detail_analysis_wnd.h"

#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/detail_tab.h"

namespace ui {
namespace {

const char* const kKeyProperty = "detailTabKey";

}  // namespace

QString CDetailAnalysisWnd::Name() { return QStringLiteral("詳細分析"); }

CDetailAnalysisWnd::CDetailAnalysisWnd(sqliteplus::SqliteConnection& connection, QWidget* parent)
    : QWidget(parent, Qt::Window), m_connection(connection) {
    setWindowTitle(Name());
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    resize(900, 640);
}

void CDetailAnalysisWnd::addTab(CDetailTab* tab, const QString& label, const QString& key) {
    tab->setProperty(kKeyProperty, key);
    m_tabs->addTab(tab, label);
    connect(tab, &CDetailTab::analyseSet, this, &CDetailAnalysisWnd::analyseSet);
    connect(tab, &CDetailTab::analyseUser, this, &CDetailAnalysisWnd::analyseUser);
    // Before the first setRequest or setNothing neither is set, and the new tab is told nothing.
    if (m_request)
        tab->Follow(m_connection, *m_request);
    else if (!m_missing.isEmpty())
        tab->FollowNothing(m_missing);
}

CDetailTab* CDetailAnalysisWnd::tab(const QString& key) const {
    // The first match wins: a second tab under the same key could not be reached by it.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->widget(i)->property(kKeyProperty).toString() == key)
            return qobject_cast<CDetailTab*>(m_tabs->widget(i));
    return nullptr;
}

int CDetailAnalysisWnd::tabCount() const { return m_tabs->count(); }

CDetailTab* CDetailAnalysisWnd::showTab(const QString& key) {
    CDetailTab* shown = tab(key);
    // Chosen before show(), so the tab is already current when shown() is emitted.
    if (shown) m_tabs->setCurrentWidget(shown);
    show();
    raise();
    activateWindow();
    return shown;
}

void CDetailAnalysisWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window, and are not announced.
    if (!event->spontaneous()) emit shown();
}

void CDetailAnalysisWnd::setRequest(const report::AnalysisRequest& request, const QString& title) {
    m_request = request;
    // Request and reason replace each other, so addTab never finds an outdated reason beside a
    // request.
    m_missing.clear();
    setWindowTitle(title);
    for (int i = 0; i < m_tabs->count(); ++i)
        qobject_cast<CDetailTab*>(m_tabs->widget(i))->Follow(m_connection, request);
}

void CDetailAnalysisWnd::setNothing(const QString& missing) {
    m_request.reset();
    m_missing = missing;
    setWindowTitle(Name());
    for (int i = 0; i < m_tabs->count(); ++i)
        qobject_cast<CDetailTab*>(m_tabs->widget(i))->FollowNothing(missing);
}

}  // namespace ui
