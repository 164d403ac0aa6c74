// The clipboard export and the copy-time history.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include "harness.h"
#include "ui/resources.h"

namespace {

using namespace testsupport;
using ui::MessageAnswer;

// This line ends in CR LF like the report lines after it, while the pre tags around them end in a
// bare LF.
const std::string kLink =
    "<a href=\"https://orvalis.example/\" target=\"_top\">英単語学習ソフト Orvalis</a>\r\n";

std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

// The click runs the whole copy, its question included, before it returns, so a MessageBoxScript
// must be in place and its answer queued beforehand.
void Copy(ui::CAnalysisDlg& dlg) { dlg.item<QPushButton>(ui::IDC_COPY)->click(); }

// Copies three texts in one window and checks the clipboard after each, then the questions and the
// history that the three answers leave behind.
TEST(CopyToClipboard, WrapsTheEditedReportEscapedAndOffersToRecordThePeriodEnd) {
    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    MessageBoxScript boxes;
    WindowOnFixture w;
    ui::CAnalysisDlg& dlg = w.open();
    Choose(dlg.m_presetCombo, 5);  // 昨日: ends 23:59:59, shown as 23:59
    const int64_t end = Local("2006-03-26 23:59:59");

    // The cases cover an empty report, markup characters with LF turned into CR LF, and text that
    // already looks escaped: its & is escaped again, giving &amp;amp;. The last one also shows
    // that no line end is added where the report has none.
    const struct {
        const char* box;        // what the report box holds (typed or generated)
        const char* clipboard;  // the report part of the clipboard text
    } cases[] = {
        {"", ""},
        {"使用問題集 : 問題集/A<B & C>D\n学習時間 : 1分\n",
         "使用問題集 : 問題集/A&lt;B &amp; C&gt;D\r\n学習時間 : 1分\r\n"},
        {"&amp; stays text\nno end of line", "&amp;amp; stays text\r\nno end of line"},
    };
    // One answer for each pass of the loop, taken from the front.
    boxes.answers = {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Yes};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        dlg.item<QPlainTextEdit>(ui::IDC_REPORT)->setPlainText(QString::fromUtf8(c.box));
        Copy(dlg);
        // Checked on the second pass too, where the answer is No: declining to record does not
        // keep the text off the clipboard.
        EXPECT_EQ(Clipboard(), "<pre>\n" + kLink + c.clipboard + "</pre>\n");
    }
    ASSERT_EQ(boxes.shown.size(), 3u);
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.text.toStdString(),
                  "クリップボードにコピーしました。\n\n終了時刻 [2006/03/26(日) 23:59] "
                  "を履歴として記録しておきますか？");
        EXPECT_EQ(box.buttons, ui::MessageButtons::YesNo);
        EXPECT_EQ(box.caption.toStdString(), "orvtamo");
    }
    // Yes, No, Yes: two equal entries holding the seconds; nothing selected.
    EXPECT_EQ(dlg.m_copyHistory, (std::vector<int32_t>{int32_t(end), int32_t(end)}));
    ASSERT_EQ(dlg.m_historyCombo->count(), 2);
    EXPECT_EQ(dlg.m_historyCombo->itemText(0).toStdString(), "2006/03/26(日) 23:59");
    // The label stops at the minute, but the item's data keeps the 59 seconds.
    EXPECT_EQ(dlg.m_historyCombo->itemData(0).toInt(), end);
    EXPECT_EQ(dlg.m_historyCombo->currentIndex(), -1);
}

// Starts from a full history, adds one entry, and follows the result through the saved settings
// into a second window.
TEST(CopyToClipboard, RecordingAnEleventhEntryDropsTheOldestAndTheNextStartShowsNewestFirst) {
    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    MessageBoxScript boxes;
    WindowOnFixture w;
    // Ten midnights a day apart, newest first: slot 0 is 20 March and slot 9 is 11 March.
    for (int i = 0; i < 10; ++i)
        w.settings.copyTimeHistory[i] = int32_t(Local("2006-03-20 00:00:00") - i * 86400);
    ui::CAnalysisDlg& dlg = w.open();
    boxes.answers = {MessageAnswer::Yes};
    Copy(dlg);
    ASSERT_EQ(dlg.m_copyHistory.size(), 10u);
    EXPECT_EQ(dlg.m_copyHistory.front(), Local("2006-03-27 10:15:30"));
    // 11 March, the oldest, has been pushed out, so the former slot 8 is now last.
    EXPECT_EQ(dlg.m_copyHistory.back(), Local("2006-03-12 00:00:00"));
    EXPECT_EQ(dlg.m_historyCombo->count(), 10);
    dlg.FindCommand(ui::ID_APP_EXIT)->trigger();

    // The new entry takes slot 0 and each older one moves down a slot, so slot 9 holds what slot 8
    // held: 20 March less eight days, 12 March.
    std::array<int32_t, 10> expected;
    expected[0] = int32_t(Local("2006-03-27 10:15:30"));
    for (int i = 1; i < 10; ++i)
        expected[i] = int32_t(Local("2006-03-20 00:00:00") - (i - 1) * 86400);
    EXPECT_EQ(w.settings.copyTimeHistory, expected);

    WindowOnFixture again;
    // Copying the saved settings stands for the next program start; they have to be in place
    // before open() builds the history box.
    again.settings = w.settings;
    ui::CAnalysisDlg& next = again.open();
    ASSERT_EQ(next.m_historyCombo->count(), 10);
    EXPECT_EQ(next.m_historyCombo->itemText(0).toStdString(), "2006/03/27(月) 10:15");
    EXPECT_EQ(next.m_historyCombo->itemText(9).toStdString(), "2006/03/12(日) 00:00");
}

TEST(CopyHistory, ChoosingSetsTheStartOnlyAndWithCtrlOffersDeletion) {
    PinnedEnvironment env(Local("2006-03-27 10:15:30"));
    MessageBoxScript boxes;
    WindowOnFixture w;
    const int32_t first = int32_t(Local("2006-03-20 08:00:45"));
    const int32_t second = int32_t(Local("2006-03-13 21:30:15"));
    // -1 marks an empty slot, so the box lists two entries.
    w.settings.copyTimeHistory = {first, second, -1, -1, -1, -1, -1, -1, -1, -1};
    ui::CAnalysisDlg& dlg = w.open();
    Choose(dlg.m_presetCombo, 2);  // 過去１週間
    // Taken before any history entry is chosen, to show afterwards that the end of the period has
    // not moved.
    const std::string toDate = PickerValue(dlg.m_toDate), toTime = PickerValue(dlg.m_toTime);

    // Without Ctrl: the entry becomes the start, seconds and all.
    Choose(dlg.m_historyCombo, 1);
    EXPECT_EQ(PickerValue(dlg.m_fromDate), "2006-03-13 21:30:15");
    EXPECT_EQ(PickerValue(dlg.m_fromTime), "2006-03-13 21:30:15");
    // The field displays hours and minutes, though the value behind it includes the 15 seconds.
    EXPECT_EQ(dlg.m_fromTime->text().toStdString(), "21:30");
    EXPECT_EQ(PickerValue(dlg.m_toDate), toDate);
    EXPECT_EQ(PickerValue(dlg.m_toTime), toTime);
    // The preset stays shown even though the start no longer comes from it.
    EXPECT_EQ(dlg.m_presetCombo->currentIndex(), 2);
    EXPECT_TRUE(boxes.shown.empty());

    // With Ctrl, No: nothing changes, the entry stays shown.
    env.modifiers = Qt::ControlModifier;
    boxes.answers = {MessageAnswer::No};
    Choose(dlg.m_historyCombo, 0);
    // No box had appeared before this one, so the count also shows that a single question was
    // asked.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(),
              "[2006/03/20(月) 08:00] を削除してもよろしいですか？");
    EXPECT_EQ(boxes.shown[0].buttons, ui::MessageButtons::YesNo);
    EXPECT_EQ(dlg.m_copyHistory, (std::vector<int32_t>{first, second}));
    EXPECT_EQ(dlg.m_historyCombo->count(), 2);
    EXPECT_EQ(dlg.m_historyCombo->currentIndex(), 0);
    // Still the start set by the earlier choice, not the 20 March entry just picked with Ctrl.
    EXPECT_EQ(PickerValue(dlg.m_fromDate), "2006-03-13 21:30:15");

    // With Ctrl, Yes: that entry goes from the list and the box.
    boxes.answers = {MessageAnswer::Yes};
    // Index 0 is already current, so only the activated() that Choose() emits itself makes the
    // window act again.
    Choose(dlg.m_historyCombo, 0);
    EXPECT_EQ(dlg.m_copyHistory, (std::vector<int32_t>{second}));
    ASSERT_EQ(dlg.m_historyCombo->count(), 1);
    // The remaining entry has moved up from index 1 to index 0.
    EXPECT_EQ(dlg.m_historyCombo->itemData(0).toInt(), second);
    EXPECT_EQ(PickerValue(dlg.m_fromDate), "2006-03-13 21:30:15");

    dlg.FindCommand(ui::ID_APP_EXIT)->trigger();
    // The deletion reaches the settings as well: the survivor is in slot 0 and the freed slot is
    // -1 again.
    EXPECT_EQ(w.settings.copyTimeHistory,
              (std::array<int32_t, 10>{second, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

}  // namespace
