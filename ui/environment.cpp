/*
 * Keeps one replaceable function for each value and asks it anew on every call; while it is empty
 * the system clock or Qt answers.
 */
#include "ui/environment.h"

#include <ctime>

#include <QGuiApplication>

namespace ui {
namespace {

// The reference lets the reader and the setter share one object, created empty on first use.
std::function<int64_t()>& TimeSource() {
    static std::function<int64_t()> source;
    return source;
}

std::function<Qt::KeyboardModifiers()>& ModifiersSource() {
    static std::function<Qt::KeyboardModifiers()> source;
    return source;
}

}  // namespace

int64_t CurrentTime() {
    return TimeSource() ? TimeSource()() : static_cast<int64_t>(std::time(nullptr));
}

Qt::KeyboardModifiers CurrentModifiers() {
    return ModifiersSource() ? ModifiersSource()() : QGuiApplication::queryKeyboardModifiers();
}

void SetCurrentTimeSource(std::function<int64_t()> source) { TimeSource() = std::move(source); }
void SetModifiersSource(std::function<Qt::KeyboardModifiers()> source) {
    ModifiersSource() = std::move(source);
}

}  // namespace ui
