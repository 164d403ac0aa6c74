// The period presets and the "現在時刻" button.  Each preset entry carries its
// code as item data; the code, not the position, selects the period.
#include <QComboBox>
#include <QDateTimeEdit>

#include "report/period.h"
#include "ui/analysis_dlg.h"
#include "ui/environment.h"

namespace ui {
namespace {

// In list order; the codes are report::PeriodPreset's.
constexpr struct {
    const char* label;
    report::PeriodPreset code;
} kPresets[] = {
    {"２４時間以内", report::PeriodPreset::Last24Hours},
    {"４８時間以内", report::PeriodPreset::Last48Hours},
    {"過去１週間", report::PeriodPreset::Last1Week},
    {"過去２週間", report::PeriodPreset::Last2Weeks},
    {"今日", report::PeriodPreset::Today},
    {"昨日", report::PeriodPreset::Yesterday},
    {"今週", report::PeriodPreset::ThisWeek},
    {"先週", report::PeriodPreset::PreviousWeek},
    {"今月", report::PeriodPreset::ThisMonth},
    {"先月", report::PeriodPreset::PreviousMonth},
    {"今年", report::PeriodPreset::ThisYear},
    {"去年", report::PeriodPreset::PreviousYear},
};

}  // namespace

void CAnalysisDlg::FillPresetCombo() {
    m_presetCombo->clear();
    for (const auto& preset : kPresets)
        m_presetCombo->addItem(QString::fromUtf8(preset.label), static_cast<int>(preset.code));
}

void CAnalysisDlg::OnSelchangePreset() {
    const QVariant code = m_presetCombo->currentData();
    ApplyPreset(code.isValid() ? code.toInt() : -1);
}

void CAnalysisDlg::ApplyPreset(int code) {
    const std::optional<report::Period> period = report::ComputePreset(code, CurrentTime());
    if (!period) return;
    SetPickers(m_fromDate, m_fromTime, period->start);
    SetPickers(m_toDate, m_toTime, period->end);
}

void CAnalysisDlg::OnNow() {
    SetPickers(m_toDate, m_toTime, CurrentTime());
    m_historyCombo->setCurrentIndex(-1);
}

}  // namespace ui
