/*
 * Sets up the surroundings a window test needs and puts them back afterwards. The small guard
 * objects install hooks in the ui code, or occupy its thread pool, when constructed and undo that
 * in their destructors, so a test declares them before the window they serve. WindowOnFixture
 * opens a database and, in open(), hands its own members to a new dialog. The free functions
 * convert moments and strings and drive the dialog's controls.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QString>
#include <QThreadPool>

#include "support/fixtures.h"
#include "ui/computing.h"
#include "ui/detail_tab.h"
#include "ui/environment.h"
#include "ui/resources.h"

namespace testsupport {

void OpenFixture(sqliteplus::SqliteConnection& connection, const std::string& name) {
    connection.open(testsupport::dataPath(name + ".db").string());
}

std::string WineString(const std::string& utf8) {
    std::string out;
    // Works on UTF-16 units, so 問 (U+554F) becomes \x554f and a character beyond U+FFFF comes out
    // as two escapes.
    for (char16_t unit : QString::fromStdString(utf8).toStdU16String()) {
        if (unit == u'\\' || unit == u'"') {
            out += '\\';
            out += char(unit);
        } else if (unit < 0x80) {
            out += char(unit);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%04x", unsigned(unit));
            out += buf;
        }
    }
    return out;
}

int64_t Local(const char* text) {
    const QDateTime t =
        QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) throw std::invalid_argument(text);
    return t.toSecsSinceEpoch();
}

std::string LocalText(int64_t t) {
    return QDateTime::fromSecsSinceEpoch(t, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

MessageBoxScript::MessageBoxScript() {
    ui::SetMessageBoxAnswerer([this](const ui::MessageBoxRequest& request) {
        shown.push_back(request);
        // An OK box is recorded but uses up no scripted answer, so the queue needs entries for the
        // questions alone.
        if (request.buttons == ui::MessageButtons::Ok) return ui::MessageAnswer::Ok;
        if (answers.empty()) return ui::MessageAnswer::No;
        const ui::MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

MessageBoxScript::~MessageBoxScript() { ui::SetMessageBoxAnswerer({}); }

PinnedEnvironment::PinnedEnvironment(int64_t t) : now(t) {
    // The hook reads the member at each call, so a test can change the time while a window is
    // open.
    ui::SetCurrentTimeSource([this] { return now; });
    ui::SetModifiersSource([this] { return modifiers; });
}

PinnedEnvironment::~PinnedEnvironment() {
    ui::SetCurrentTimeSource({});
    ui::SetModifiersSource({});
}

WindowOnFixture::WindowOnFixture(const std::string& fixture, std::string user, std::string section)
    : userName(std::move(user)), lastSection(std::move(section)) {
    OpenFixture(connection, fixture);
}

ui::CAnalysisDlg& WindowOnFixture::open() {
    ui::AnalysisDlgContext context;
    context.connection = &connection;
    // The window works on this object's settings through the pointer: a test fills them before
    // open() and reads the saved values back here.
    context.settings = &settings;
    context.hostUserName = [this] { return userName; };
    context.hostLastSection = [this] { return lastSection; };
    context.dailyGoal = dailyGoal;
    context.setDailyGoal = setDailyGoal;
    context.restDays = restDays;
    context.setRestDays = setRestDays;
    context.reminder = reminder;
    dlg = std::make_unique<ui::CAnalysisDlg>(context);
    dlg->show();
    return *dlg;
}

PoolHeld::PoolHeld() : m_pool(ui::ComputingPool()), m_threads(m_pool.maxThreadCount()) {
    m_pool.setMaxThreadCount(1);
    // The gate starts at zero, so this task blocks the one thread and later work queues behind it.
    m_pool.start([this] { m_gate.acquire(); });
}

PoolHeld::~PoolHeld() {
    // The gate has to open first, or waitForDone() would not return; the wait then keeps m_gate
    // alive until the task is through with it.
    release();
    m_pool.waitForDone();
    m_pool.setMaxThreadCount(m_threads);
}

void PoolHeld::release() {
    if (!std::exchange(m_released, true)) m_gate.release();
}

void Choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // it is emitted by hand.
    emit combo->activated(index);
}

std::string PickerValue(const QDateTimeEdit* picker) {
    return picker->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

void WaitForTab(ui::CDetailTab& tab) {
    // A tab that has already finished may send no further signal, and waiting for one would run
    // into the timeout.
    if (tab.IsComputing()) {
        QSignalSpy computed(&tab, &ui::CDetailTab::Computed);
        EXPECT_TRUE(computed.wait(60000));
    }
    EXPECT_FALSE(tab.IsComputing());
}

void ExpectOpenedAsTheHostLeftIt(ui::CAnalysisDlg& dlg) {
    EXPECT_EQ(dlg.m_userCombo->currentText().toStdString(), "suzuki");
    EXPECT_TRUE(dlg.item<QRadioButton>(ui::IDC_SCOPE_ONE)->isChecked());
    EXPECT_EQ(dlg.item<QLineEdit>(ui::IDC_SECTION_PATH)->text().toStdString(),
              "問題集/例題セットA");
    EXPECT_EQ(dlg.m_sectionId, 103);
    EXPECT_EQ(PickerValue(dlg.m_fromDate), "2006-03-26 10:15:30");
    EXPECT_EQ(PickerValue(dlg.m_fromTime), "2006-03-26 10:15:30");
    EXPECT_EQ(PickerValue(dlg.m_toDate), "2006-03-27 10:15:30");
    EXPECT_EQ(PickerValue(dlg.m_toTime), "2006-03-27 10:15:30");
}

}  // namespace testsupport
