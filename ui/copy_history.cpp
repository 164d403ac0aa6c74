// The clipboard export and the copy-time history.
//
// The clipboard text (report::BuildClipboardText, shared with
// orvtamo-report --html) is the report between a "<pre>" line and a
// "</pre>" line, after a link to the host program's web site.  After a copy
// the end of the period may be recorded at the front of the history
// (report::RecordCopyTime: ten entries at most, newest first); choosing a
// recorded entry makes it the start of the period, or with Ctrl held offers
// to delete it.  A recorded or deleted entry is written to the settings
// file at once, as a change to the history the file then holds.
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>

#include "model/program.h"
#include "report/clipboard.h"
#include "report/format.h"
#include "ui/analysis_dlg.h"
#include "ui/environment.h"
#include "ui/message_box.h"
#include "ui/resources.h"

namespace ui {
namespace {

QString Caption() { return QString::fromUtf8(model::kProgramName); }

}  // namespace

bool CAnalysisDlg::CopyTextToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text);
    return clipboard->text() == text;
}

void CAnalysisDlg::LoadHistory() {
    m_copyHistory = report::CopyHistoryFromSlots(m_context.settings->copyTimeHistory);
    FillHistoryCombo();
}

void CAnalysisDlg::SaveHistory() {
    m_context.settings->copyTimeHistory = report::CopyHistoryToSlots(m_copyHistory);
}

void CAnalysisDlg::FillHistoryCombo() {
    m_historyCombo->clear();
    for (int32_t entry : m_copyHistory)
        m_historyCombo->addItem(QString::fromStdString(report::FormatDateTime(entry)), entry);
    m_historyCombo->setCurrentIndex(-1);
}

void CAnalysisDlg::OnCopyToClipboard() {
    UpdateData(true);
    CopyTextToClipboard(QString::fromStdString(report::BuildClipboardText(m_report)));

    const auto candidate = static_cast<int32_t>(CombineDateTime(m_toDate, m_toTime));
    const QString prompt =
        QStringLiteral(
            "クリップボードにコピーしました。\n\n終了時刻 [%1] を履歴として記録しておきますか？")
            .arg(QString::fromStdString(report::FormatDateTime(candidate)));
    if (ShowMessageBox(this, prompt, Caption(), MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    report::RecordCopyTime(m_copyHistory, candidate);
    m_context.settings->copyHistoryChanges.push_back(
        {report::CopyHistoryChange::Kind::Record, candidate});
    FillHistoryCombo();
    SaveSettingsNow();
}

void CAnalysisDlg::OnSelchangeHistory() {
    const int index = m_historyCombo->currentIndex();
    if (index < 0) return;
    if (!(CurrentModifiers() & Qt::ControlModifier)) {
        const int64_t t = m_historyCombo->itemData(index).toInt();
        SetPickers(m_fromDate, m_fromTime, t);
        return;
    }
    const QString prompt =
        QStringLiteral("[%1] を削除してもよろしいですか？").arg(m_historyCombo->itemText(index));
    if (ShowMessageBox(this, prompt, Caption(), MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    m_historyCombo->removeItem(index);
    m_historyCombo->setCurrentIndex(-1);
    if (index < static_cast<int>(m_copyHistory.size())) {
        m_context.settings->copyHistoryChanges.push_back(
            {report::CopyHistoryChange::Kind::Delete, m_copyHistory[index]});
        m_copyHistory.erase(m_copyHistory.begin() + index);
    }
    SaveSettingsNow();
}

}  // namespace ui
