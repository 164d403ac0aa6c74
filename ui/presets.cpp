// The period presets and the "現在時刻" button.  Each preset entry carries its
// code as item data; the code, not the position, selects the period.
#include <QComboBox>
#include <QDateTimeEdit>

#include "report/period.h"
#include "ui/analysis_dlg.h"
#include "ui/environment.h"

namespace ui {

void CAnalysisDlg::OnSelchangePreset() {
    const int index = m_presetCombo->currentIndex();
    const QVariant code = index < 0 ? QVariant() : m_presetCombo->itemData(index);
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
