// Icon 128, the application's icon: the picture of data/orvtamo.svg (two
// cards, a bar chart and its trend), drawn here so that no image plugin is
// needed.
#pragma once

#include <QIcon>

namespace ui {

QIcon AppIcon();

}  // namespace ui
