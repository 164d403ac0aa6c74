// The period presets and the "現在時刻" button.  The list is report's table
// of presets, in its order; each entry carries its code as item data, and the
// code, not the position, selects the period.
#include <QComboBox>
#include <QDateTimeEdit>

#include "report/period.h"
#include "ui/analysis_dlg.h"
#include "ui/environment.h"

namespace ui {

void CAnalysisDlg::FillPresetCombo() {
    m_presetCombo->clear();
    for (const report::PresetName& preset : report::kPresetNames)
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
