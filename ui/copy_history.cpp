// The clipboard export and the copy-time history.
//
// The clipboard text is the report between a "<pre>" line and a "</pre>"
// line, after a link to the host program's web site.  The report is escaped
// (& < >) so that a question set called "A<B" pastes as text, not markup.
// After a copy the end of the period may be recorded at the front of the
// history (ten entries at most, newest first); choosing a recorded entry
// makes it the start of the period, or with Ctrl held offers to delete it.
// A recorded or deleted entry is written to the settings file at once.
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>

#include "report/format.h"
#include "ui/analysis_dlg.h"
#include "ui/environment.h"
#include "ui/message_box.h"
#include "ui/resources.h"

namespace ui {
namespace {

constexpr const char* kLinkLine =
    "<a href=\"https://orvalis.example/\" target=\"_top\">英単語学習ソフト Orvalis</a>\r\n";

std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

QString Caption() { return QString::fromUtf8(kAppTitle); }

}  // namespace

std::string CAnalysisDlg::BuildClipboardText(const std::string& report) {
    return "<pre>\n" + std::string(kLinkLine) + EscapeHtml(report) + "</pre>\n";
}

bool CAnalysisDlg::CopyTextToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text);
    return clipboard->text() == text;
}

void CAnalysisDlg::LoadHistory() {
    m_copyHistory.clear();
    for (int32_t entry : m_context.settings->copyTimeHistory)
        if (entry > 0) m_copyHistory.push_back(entry);
    FillHistoryCombo();
}

void CAnalysisDlg::SaveHistory() {
    for (int slot = 0; slot < kHistorySize; ++slot)
        m_context.settings->copyTimeHistory[slot] =
            slot < static_cast<int>(m_copyHistory.size()) ? m_copyHistory[slot] : -1;
}

void CAnalysisDlg::FillHistoryCombo() {
    m_historyCombo->clear();
    for (int32_t entry : m_copyHistory)
        m_historyCombo->addItem(QString::fromStdString(report::FormatDateTime(entry)), entry);
    m_historyCombo->setCurrentIndex(-1);
}

void CAnalysisDlg::OnCopyToClipboard() {
    UpdateData(true);
    CopyTextToClipboard(QString::fromStdString(BuildClipboardText(m_report)));

    const auto candidate = static_cast<int32_t>(CombineDateTime(m_toDate, m_toTime));
    const QString prompt =
        QStringLiteral("クリップボードにコピーしました。\n\n終了時刻 [%1] を履歴として記録しておきますか？")
            .arg(QString::fromStdString(report::FormatDateTime(candidate)));
    if (ShowMessageBox(this, prompt, Caption(), MessageButtons::YesNo) != MessageAnswer::Yes) return;
    m_copyHistory.insert(m_copyHistory.begin(), candidate);
    if (m_copyHistory.size() > kHistorySize) m_copyHistory.resize(kHistorySize);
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
    if (ShowMessageBox(this, prompt, Caption(), MessageButtons::YesNo) != MessageAnswer::Yes) return;
    m_historyCombo->removeItem(index);
    m_historyCombo->setCurrentIndex(-1);
    if (index < static_cast<int>(m_copyHistory.size())) m_copyHistory.erase(m_copyHistory.begin() + index);
    SaveSettingsNow();
}

}  // namespace ui
