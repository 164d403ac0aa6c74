// What the window reads of the outside world at the moment it acts: the
// current time and the keyboard modifiers held down.  Tests pin both.
#pragma once

#include <cstdint>
#include <functional>

#include <Qt>

namespace ui {

// Seconds since the epoch, now.
int64_t CurrentTime();
// The modifier keys held down at this moment (not at the event's).
Qt::KeyboardModifiers CurrentModifiers();

// Replace the sources; an empty function restores the real one.
void SetCurrentTimeSource(std::function<int64_t()> source);
void SetModifiersSource(std::function<Qt::KeyboardModifiers()> source);

}  // namespace ui
