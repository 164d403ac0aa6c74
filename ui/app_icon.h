// Icon 128, the application's icon, drawn rather than loaded: a card with a
// rising bar chart.
#pragma once

#include <QIcon>

namespace ui {

QIcon AppIcon();

}  // namespace ui
