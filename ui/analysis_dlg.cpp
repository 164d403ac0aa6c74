// The analysis window's construction, initialisation, data exchange, menu
// commands and shutdown.  The analysis, the presets and the clipboard with
// its history have files of their own.
#include "ui/analysis_dlg.h"

#include <cstdio>
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "app/last_used_set.h"
#include "model/model.h"
#include "report/format.h"
#include "report/period.h"
#include "ui/about_dlg.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/select_section_dlg.h"

namespace ui {
namespace {

// The report's lines end in CR LF, as a Windows edit box holds them; the
// text box holds LF.
QString ToBoxText(const std::string& text) {
    return QString::fromStdString(report::WithLfLineEnds(text));
}

std::string FromBoxText(const QString& text) {
    return report::WithCrLfLineEnds(text.toStdString());
}

// A window made larger gives the room to the report box; the buttons at
// the right edge keep to it, and the boxes and fields along the width grow.
// (The template's frame is fixed: on a desktop where windows are resized at
// will, the report's long lines and its last sections deserve the room.)
int AnalysisAnchor(const ControlTemplate& control) {
    if (control.kind == ControlKind::GroupBox) return kAnchorGrowWidth;
    switch (control.id) {
        case IDC_REPORT:
            return kAnchorGrowWidth | kAnchorGrowHeight;
        case IDC_ANALYZE:
        case IDC_SECTION_PATH:
            return kAnchorGrowWidth;
        case IDC_COPY:
        case IDC_SELECT_SECTION:
        case IDC_NOW:
            return kAnchorRight;
        default:
            return kAnchorNone;
    }
}

}  // namespace

CAnalysisDlg::CAnalysisDlg(AnalysisDlgContext context, QWidget* parent)
    : TemplateDialog(IDD_ANALYSIS, parent),
      m_context(std::move(context)),
      m_chooseSection(RunSelectSectionDlg),
      m_choosePage(AskStudyPagePath) {
    allowResizing(AnalysisAnchor);
    setDetailTabKinds(DetailTabKinds());
}

CAnalysisDlg::~CAnalysisDlg() = default;

QString CAnalysisDlg::StandardTitle() {
    return QStringLiteral("ORV Quillet Ver.%1").arg(QString::fromUtf8(kVersion));
}

bool CAnalysisDlg::SetCaption(const std::optional<QString>& text) {
    setWindowTitle(text ? *text : StandardTitle());
    return true;
}

int64_t CAnalysisDlg::CombineDateTime(const QDateTimeEdit* date, const QDateTimeEdit* time) {
    const QDate d = date->dateTime().date();
    const QTime t = time->dateTime().time();
    return report::MakeLocalTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

void CAnalysisDlg::SetPickers(QDateTimeEdit* date, QDateTimeEdit* time, int64_t t) {
    const QDateTime value = QDateTime::fromSecsSinceEpoch(t, Qt::LocalTime);
    date->setDateTime(value);
    time->setDateTime(value);
}

void CAnalysisDlg::DoDataExchange(bool saveAndValidate) {
    auto* reportBox = item<QPlainTextEdit>(IDC_REPORT);
    auto* pathBox = item<QLineEdit>(IDC_SECTION_PATH);
    auto* unlearned = item<QCheckBox>(IDC_INCLUDE_UNLEARNED);
    if (saveAndValidate) {
        m_report = FromBoxText(reportBox->toPlainText());
        m_sectionPath = pathBox->text().toStdString();
        m_includeUnlearned = unlearned->isChecked() ? 1 : 0;
    } else {
        const QString text = ToBoxText(m_report);
        if (reportBox->toPlainText() != text) reportBox->setPlainText(text);
        pathBox->setText(QString::fromStdString(m_sectionPath));
        unlearned->setChecked(m_includeUnlearned != 0);
    }
}

void CAnalysisDlg::UpdateData(bool saveAndValidate) { DoDataExchange(saveAndValidate); }

void CAnalysisDlg::showEvent(QShowEvent* event) {
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    TemplateDialog::showEvent(event);
}

// The users in their box, the host's current user chosen among them and
// the host's last-used set taken as the chosen set.
void CAnalysisDlg::ShowUsersAndHostChoice() {
    sqliteplus::StatementPtr db = m_context.connection->createStatement();
    const std::vector<model::User> users = model::listUsers(db);
    m_userCombo->clear();
    for (size_t i = 0; i < users.size(); ++i)
        m_userCombo->insertItem(static_cast<int>(i), QString::fromStdString(users[i].name),
                                users[i].uid);

    // The host's current user: the first whose name begins with it, the
    // rule orvtamo-report follows for the same name.
    const std::string userName = m_context.hostUserName ? m_context.hostUserName() : std::string();
    std::printf("default-username : /%s/\n", userName.c_str());
    const std::optional<std::size_t> preselected = model::findUserByPrefix(users, userName);
    m_userCombo->setCurrentIndex(preselected ? static_cast<int>(*preselected) : -1);

    // The host's last-used set, as orvtamo-report --scope set takes it.
    const app::SetAtPath lastSet = app::resolveSetPath(
        m_context.hostLastSection ? m_context.hostLastSection() : std::string(), db);
    m_sectionPath = lastSet.path;
    std::printf("last-section : /%s/\n", m_sectionPath.c_str());
    m_sectionId = lastSet.eid;
}

void CAnalysisDlg::OnInitDialog() {
    // Bind the member controls and show the constructor's values.
    m_fromTime = item<QDateTimeEdit>(IDC_FROM_TIME);
    m_fromDate = item<QDateTimeEdit>(IDC_FROM_DATE);
    m_toTime = item<QDateTimeEdit>(IDC_TO_TIME);
    m_toDate = item<QDateTimeEdit>(IDC_TO_DATE);
    m_presetCombo = item<QComboBox>(IDC_PRESET);
    m_userCombo = item<QComboBox>(IDC_USER);
    m_historyCombo = item<QComboBox>(IDC_HISTORY);
    UpdateData(false);

    connect(m_presetCombo, &QComboBox::activated, this, [this] { OnSelchangePreset(); });
    connect(m_historyCombo, &QComboBox::activated, this, [this] { OnSelchangeHistory(); });
    auto* reportBox = item<QPlainTextEdit>(IDC_REPORT);
    reportBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(reportBox, &QWidget::customContextMenuRequested, this, [this, reportBox](QPoint at) {
        std::unique_ptr<QMenu> menu(ReportBoxMenu(at));
        menu->exec(reportBox->viewport()->mapToGlobal(at));
    });

    // There is no system menu to carry the about item (string 101): the Help
    // menu has it.
    SetCaption();
    m_fromTime->setDisplayFormat(QStringLiteral("HH:mm"));
    m_toTime->setDisplayFormat(QStringLiteral("HH:mm"));
    // The date fields offer only the local days that lie wholly inside the
    // moments a report can show (report/period.h), whatever time of day goes
    // with them.
    const QDate firstDay =
        QDateTime::fromSecsSinceEpoch(report::kEarliestMoment, Qt::LocalTime).date().addDays(1);
    const QDate lastDay =
        QDateTime::fromSecsSinceEpoch(report::kLatestMoment, Qt::LocalTime).date().addDays(-1);
    for (QDateTimeEdit* date : {m_fromDate, m_toDate}) date->setDateRange(firstDay, lastDay);

    LoadHistory();

    FillPresetCombo();
    m_presetCombo->setCurrentIndex(0);
    OnSelchangePreset();

    item<QRadioButton>(IDC_SCOPE_ONE)->setChecked(true);

    ShowUsersAndHostChoice();

    m_includeUnlearned = m_context.settings->includeUnlearned ? 1 : 0;

    // The history box is the one control with a tooltip: string 1007, the
    // string of its own id.
    for (QWidget* child : client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int id = child->property("controlId").toInt();
        if (id == IDC_HISTORY) {
            std::printf("add\n");
            child->setToolTip(QString::fromStdString(LoadString(id)));
        }
    }
    std::fflush(stdout);

    UpdateData(false);
    GetDlgItem(IDC_REPORT)->setFocus();
}

void CAnalysisDlg::OnCommand(int id) {
    switch (id) {
        case ID_FILE_SAVE_PAGE:
            OnSavePage();
            break;
        case ID_APP_EXIT:
            OnExit();
            break;
        case ID_APP_ABOUT:
            OnAbout();
            break;
        case ID_TOOL_OPTIONS:
            OnOptions();
            break;
        case ID_TOOL_CHARTS:
            OnCharts();
            break;
        case ID_TOOL_CALENDAR:
            OnCalendar();
            break;
        case ID_TOOL_DETAIL:
            OnDetailAnalysis();
            break;
        case IDC_ANALYZE:
            OnAnalyze();
            break;
        case IDC_NOW:
            OnNow();
            break;
        case IDC_COPY:
            OnCopyToClipboard();
            break;
        case IDC_SELECT_SECTION:
            OnSelectSection();
            break;
        default:
            break;
    }
}

int CAnalysisDlg::CheckedScopeButton() const {
    for (int id : {IDC_SCOPE_ALL, IDC_SCOPE_SMART, IDC_SCOPE_ONE})
        if (item<QRadioButton>(id)->isChecked()) return id;
    return 0;
}

void CAnalysisDlg::OnExit() { done(0); }

void CAnalysisDlg::OnAbout() {
    CAboutDlg about;
    about.exec();
}

void CAnalysisDlg::OnOptions() { TellUser(this, QStringLiteral("まだオプションはないのです")); }

// Every way of closing (the exit command, Esc, the close box) ends here.
void CAnalysisDlg::done(int result) {
    OnDestroy();
    TemplateDialog::done(result);
}

void CAnalysisDlg::OnDestroy() {
    if (m_destroyed || !m_initialised) return;
    m_destroyed = true;
    StoreSettings();
}

void CAnalysisDlg::StoreSettings() {
    UpdateData(true);
    m_context.settings->includeUnlearned = (m_includeUnlearned == 1);
    SaveHistory();
}

void CAnalysisDlg::SaveSettingsNow() {
    if (m_destroyed || !m_initialised) return;
    StoreSettings();
    if (!m_context.saveSettings) return;
    m_context.saveSettings();
    LoadHistory();
}

// The "選択" button: the chooser opens on the current choice; a choice sets
// the id and shows its path (as far as it could be built), anything else
// changes nothing.  Neither the element's kind nor the scope buttons are
// looked at.  The tree shows the host file as it is now; when it cannot be
// read again, a message says why and the chooser stays closed.
void CAnalysisDlg::OnSelectSection() {
    if (!m_chooseSection) return;
    UpdateData(true);
    if (!FollowHostFileOrTell()) return;
    sqliteplus::StatementPtr db = m_context.connection->createStatement();
    const std::optional<int32_t> chosen = m_chooseSection(db, m_sectionId, this);
    if (chosen) ShowChosenSet(db, *chosen);
}

void CAnalysisDlg::ShowChosenSet(const sqliteplus::StatementPtr& db, int32_t sid) {
    m_sectionId = sid;
    std::string path;
    model::getElementPath(db, m_sectionId, path);
    m_sectionPath = path;
    UpdateData(false);
}

}  // namespace ui
