// What the dialog does on the Qt backend, driven through the calls the
// program makes and through real mouse and key events: its jobs, boxes, keys
// and ways to end.
#include "dialog_harness.h"
#include "dialog_table.h"
#include "jobs/jobs.h"
#include "platform/posix/kernel.h"
#include "platform/qt/qt_backend.h"
#include "resource.h"
#include "test_data.h"
#include "texts.h"
#include "time_text.h"
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>

namespace {

using Clock = std::chrono::steady_clock;

// A dialog that cannot be made ends the program with one line and exit code 1,
// not silently.
TEST(Dialog, ADialogThatCannotBeOpenedIsSaidInOneLine)
{
    testing::internal::CaptureStderr();
    int code = RunDialogTemplate(nullptr, "NOSUCHDIALOG");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kDialogCannotOpenText) + "\n");
    EXPECT_EQ(code, 1);
}

TEST(Dialog, ExitWhileABoxIsOpenHidesTheDialogAtOnce)
{
    bool hiddenWhileBoxShown = false, boxStillShown = false;
    INT_PTR result = RunDialog([&](HWND dialog) {
        SetNumber(dialog, std::string(128, '1'));
        BoxSeen box;
        DismissNextBox(box, 200, [&] {
            Click(dialog, IDC_EXIT);  // the box's loop runs inside the dialog's
            hiddenWhileBoxShown = !qtbackend::WidgetOf(dialog)->isVisible();
            for (QWidget* window : QApplication::topLevelWidgets())
                boxStillShown =
                    boxStillShown || (qobject_cast<QMessageBox*>(window) && window->isVisible());
        });
        Click(dialog, IDC_FACTOR);  // returns once the box is dismissed
        EXPECT_TRUE(box.shown);
    });
    EXPECT_TRUE(hiddenWhileBoxShown);
    EXPECT_TRUE(boxStillShown) << "the box stays until it is dismissed";
    EXPECT_EQ(result, IDOK);
}

TEST(Dialog, ClicksReachTheControlUnderThePointer)
{
    // Group boxes lie above the controls they frame and must let clicks through.
    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        for (int id : {IDC_EXIT, IDC_NUMBER, IDC_FACTOR, IDC_FACTOR_FOUND, IDC_CALCULATE,
                       IDC_PI_DIGITS, IDC_TIME, IDC_STATUS}) {
            QWidget* control = Widget(dialog, id);
            QWidget* hit = window->childAt(control->geometry().center());
            EXPECT_TRUE(hit == control || control->isAncestorOf(hit)) << id;
        }
    });
}

TEST(Dialog, FactorShowsTheDivisorAndTheTime)
{
    RunDialog([](HWND dialog) {
        SetWindowTextA(GetDlgItem(dialog, IDC_TIME), "stale");
        SetWindowTextA(GetDlgItem(dialog, IDC_FACTOR_FOUND), "stale");
        Click(dialog, IDC_FACTOR);
        EXPECT_EQ(Text(dialog, IDC_STATUS), "Working...");
        EXPECT_EQ(Text(dialog, IDC_TIME), "");
        EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "");
        ASSERT_TRUE(WaitForStatusReady(dialog));
        EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "5828330850547");  // tests/data/factor_cases.txt
        EXPECT_TRUE(IsTimeText(Text(dialog, IDC_TIME))) << Text(dialog, IDC_TIME);
        EXPECT_EQ(CountSeen(WM_FACTOR_DONE), 1);
    });
}

TEST(Dialog, NumberLengthLimitIs127Characters)
{
    RunDialog([](HWND dialog) {
        SetNumber(dialog, std::string(126, '0') + "6");
        Click(dialog, IDC_FACTOR);
        ASSERT_TRUE(WaitForStatusReady(dialog));
        EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "2");

        std::string tooLong = std::string(127, '0') + "6";
        SetNumber(dialog, tooLong);
        SetWindowTextA(GetDlgItem(dialog, IDC_TIME), "1.000000");
        BoxSeen box;
        DismissNextBox(box);
        Click(dialog, IDC_FACTOR);  // returns once the box is dismissed
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.text, "Number too big for Pollard's Rho");
        EXPECT_EQ(box.caption, "Number to big");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(Text(dialog, IDC_NUMBER), tooLong);
        EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "2");
        EXPECT_EQ(Text(dialog, IDC_TIME), "1.000000");
        EXPECT_EQ(Text(dialog, IDC_STATUS), "Ready");
        QTest::qWait(100);
        EXPECT_EQ(CountSeen(WM_FACTOR_DONE), 1);
    });
}

TEST(Dialog, JobErrorBoxLeavesTheDialogUsable)
{
    for (const char* text : {"", "12a45", "97"}) {
        SCOPED_TRACE(std::string("number \"") + text + "\"");
        RunDialog([text](HWND dialog) {
            SetNumber(dialog, text);
            BoxSeen box;
            // While the worker's box is up, the dialog still runs the pi job.
            bool calculated = false;
            DismissNextBox(box, 0, [&] {
                Click(dialog, IDC_CALCULATE);
                calculated =
                    WaitForStatusReady(dialog) && Text(dialog, IDC_PI_DIGITS).size() == 498;
                SetWindowTextA(GetDlgItem(dialog, IDC_STATUS), "Working...");
            });
            Click(dialog, IDC_FACTOR);
            ASSERT_TRUE(QTest::qWaitFor([&] { return box.shown; }, kHangGuardMs));
            EXPECT_EQ(box.text,
                      std::string(text) == "97" ? "Number is prime" : "Pollard's Rho error");
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_TRUE(QTest::qWaitFor([&] { return calculated; }, kHangGuardMs));
            QTest::qWait(100);
            EXPECT_EQ(CountSeen(WM_FACTOR_DONE), 0);
            EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "");
            EXPECT_EQ(Text(dialog, IDC_STATUS), "Working...");
        });
    }
}

TEST(Dialog, TwoFactorPressesGiveTwoNotices)
{
    RunDialog([](HWND dialog) {
        SetNumber(dialog, "1000000016000000063");
        Click(dialog, IDC_FACTOR);
        Click(dialog, IDC_FACTOR);
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_FACTOR_DONE) == 2; }, kHangGuardMs));
        EXPECT_EQ(Text(dialog, IDC_STATUS), "Ready");
        std::string factor = Text(dialog, IDC_FACTOR_FOUND);
        EXPECT_TRUE(factor == "1000000007" || factor == "1000000009") << factor;
    });
}

TEST(Dialog, CalculateShowsTheDigitsAndRestartsTheCommonClock)
{
    RunDialog([](HWND dialog) {
        // The factor worker is held before it publishes its divisor, so that
        // Calculate comes while its job runs, however fast the machine.
        std::unique_lock<std::mutex> holdTheWorker(g_factorTextLock);
        g_counterStart.store(0);
        SetNumber(dialog, "15");
        Click(dialog, IDC_FACTOR);
        ASSERT_TRUE(QTest::qWaitFor([] { return g_counterStart.load() != 0; }, kHangGuardMs));
        const LONGLONG factorStart = g_counterStart.load();
        // The two starts lie further apart than the six decimals can hide.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ReadPerformanceCounter() - factorStart > g_counterFrequency / 1000; },
            60000));
        SetWindowTextA(GetDlgItem(dialog, IDC_PI_DIGITS), "stale");
        SetWindowTextA(GetDlgItem(dialog, IDC_TIME), "stale");
        Click(dialog, IDC_CALCULATE);
        const LONGLONG calculateStart = g_counterStart.load();
        // The job is done, its notice still queued: the fields are emptied, not yet filled.
        EXPECT_EQ(Text(dialog, IDC_STATUS), "Working...");
        EXPECT_EQ(Text(dialog, IDC_PI_DIGITS), "");
        EXPECT_EQ(Text(dialog, IDC_TIME), "");
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_PI_DONE) == 1; }, kHangGuardMs));
        EXPECT_EQ(Text(dialog, IDC_PI_DIGITS), ReadPiReference());
        EXPECT_TRUE(IsTimeText(Text(dialog, IDC_TIME)));

        holdTheWorker.unlock();
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_FACTOR_DONE) == 1; }, kHangGuardMs));
        EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "3");  // tests/data/factor_cases.txt
        auto seconds = [](LONGLONG from) {
            char text[32];
            std::snprintf(text, sizeof text, "%.6f",
                          static_cast<double>(g_counterEnd - from) / g_counterFrequency);
            return std::string(text);
        };
        // Measured from the Calculate press, not from the Factor press before it.
        EXPECT_EQ(Text(dialog, IDC_TIME), seconds(calculateStart));
        EXPECT_NE(Text(dialog, IDC_TIME), seconds(factorStart));
    });
}

TEST(Dialog, NoticeWithoutAStartReadingShowsZeroSeconds)
{
    RunDialog([](HWND dialog) {
        for (UINT notice : {WM_FACTOR_DONE, WM_PI_DONE}) {
            SCOPED_TRACE(notice);
            SetWindowTextA(GetDlgItem(dialog, IDC_TIME), "stale");
            g_counterStart.store(0);
            PostMessageA(dialog, notice, 0, 0);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return Text(dialog, IDC_TIME) != "stale"; }, kHangGuardMs));
            EXPECT_EQ(Text(dialog, IDC_TIME), "0.000000");
            EXPECT_EQ(Text(dialog, IDC_STATUS), "Ready");
        }
    });
}

TEST(Dialog, EscapeAndEnterDoNothing)
{
    INT_PTR result = RunDialog([](HWND dialog) {
        QWidget* number = Widget(dialog, IDC_NUMBER);
        number->setFocus();
        QTest::keyClick(number, Qt::Key_Return);
        QTest::keyClick(Widget(dialog, IDC_PI_DIGITS), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(50);
        EXPECT_FALSE(qtbackend::DialogEnded(dialog));
        EXPECT_EQ(Text(dialog, IDC_STATUS), "Ready");
        EXPECT_EQ(Text(dialog, IDC_NUMBER), "28156293808444714733245429");
        EXPECT_EQ(CommandsSeen(), (std::vector<WORD>{IDOK, IDOK}));
    });
    EXPECT_EQ(result, kLeftOpen);
}

// Escape is the dialog's IDCANCEL, which the procedure ignores, on every
// control but the multi-line digits field: that edit takes the key itself
// and posts WM_CLOSE to its dialog, which ends it as the close box does.
TEST(Dialog, EscapeClosesTheDialogFromTheDigitsFieldAlone)
{
    for (const ControlRow& stop : TabStops(ReadDialogTable(MPDEMO_DIALOG_TABLE))) {
        int id = stop.id;
        SCOPED_TRACE(stop.name);
        bool closes = stop.kind == "multi-line-edit";
        INT_PTR result = RunDialog([id, closes](HWND dialog) {
            QWidget* control = Widget(dialog, id);
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Escape);
            if (closes) {
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return qtbackend::DialogEnded(dialog); }, kHangGuardMs));
            }
            QCoreApplication::sendPostedEvents();  // a WM_CLOSE posted by mistake arrives now
            EXPECT_EQ(CommandsSeen(), closes ? std::vector<WORD>{} : std::vector<WORD>{IDCANCEL});
            EXPECT_EQ(CountSeen(WM_CLOSE), closes ? 1 : 0);
        });
        EXPECT_EQ(result, closes ? IDOK : kLeftOpen);
    }
}

TEST(Dialog, ExitCloseBoxAndAltF4EndWithIdok)
{
    const std::pair<const char*, std::function<void(HWND)>> ways[] = {
        {"Exit", [](HWND dialog) { Click(dialog, IDC_EXIT); }},
        {"close box", [](HWND dialog) { qtbackend::WidgetOf(dialog)->close(); }},
        {"Alt+F4",
         [](HWND dialog) {
             QTest::keyClick(qtbackend::WidgetOf(dialog), Qt::Key_F4, Qt::AltModifier);
         }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunDialog(close), IDOK);
    }
    // And WinMain turns that into exit code 0.
    QTimer::singleShot(0, [] { Click(qtbackend::CurrentDialog(), IDC_EXIT); });
    char noArguments[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, noArguments, SW_SHOWDEFAULT), 0);
}

TEST(Dialog, TabAndShiftTabVisitTheTabStopsInTemplateOrder)
{
    const std::vector<ControlRow> stops = TabStops(ReadDialogTable(MPDEMO_DIALOG_TABLE));
    ASSERT_FALSE(stops.empty());
    RunDialog([&](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        window->activateWindow();
        ASSERT_TRUE(WaitUntilActive(window));
        // Active, the dialog has given the focus to its first tab stop.
        EXPECT_EQ(QApplication::focusWidget(), Widget(dialog, stops.front().id));
        for (std::size_t step = 1; step <= stops.size(); ++step) {
            const ControlRow& next = stops[step % stops.size()];
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), Widget(dialog, next.id))
                << "Tab to " << next.name;
        }
        for (std::size_t step = stops.size(); step-- > 0;) {
            const ControlRow& previous = stops[step];
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), Widget(dialog, previous.id))
                << "Shift+Tab to " << previous.name;
        }
    });
}

// The procedure sets no focus, so the dialog manager gives it to the first
// tab stop once the dialog is active: Space then presses "Exit".
TEST(Dialog, SpaceOnOpeningPressesExit)
{
    INT_PTR result = RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        window->activateWindow();
        ASSERT_TRUE(WaitUntilActive(window));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(qtbackend::DialogEnded(dialog));
    });
    EXPECT_EQ(result, IDOK);
}

TEST(Dialog, ClosingWhileAWorkerRunsEndsAtOnce)
{
    // The worker is held before it publishes its divisor: the dialog can only
    // return while the worker is still in its job. A dialog that waited for
    // its worker would wait for ever, and CTest's timeout would fail it.
    std::unique_lock<std::mutex> holdTheWorker(g_factorTextLock);
    std::memset(g_factorText, 0, sizeof g_factorText);
    INT_PTR result = RunDialog([](HWND dialog) {
        SetNumber(dialog, "15");
        Click(dialog, IDC_FACTOR);
        Click(dialog, IDC_EXIT);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(RunningThreadCount(), 1) << "the dialog must not wait for its worker";
    EXPECT_STREQ(g_factorText, "") << "the worker had finished before the dialog returned";
    holdTheWorker.unlock();
    // Its notice, posted later to a window that is gone, must be dropped.
    ASSERT_TRUE(QTest::qWaitFor([] { return RunningThreadCount() == 0; }, kHangGuardMs));
    EXPECT_STREQ(g_factorText, "3");
    QTest::qWait(50);
}

// Pasting into the number field, as Wine's one-line edit takes it: the text
// before the first line break or NUL, where the cursor is, and the cursor
// after what was kept.
TEST(Dialog, APasteIntoTheNumberFieldKeepsItsFirstLine)
{
    using namespace std::string_view_literals;  // the texts hold NULs
    RunDialog([](HWND dialog) {
        auto* field = static_cast<QLineEdit*>(Widget(dialog, IDC_NUMBER));
        const std::tuple<std::string_view, int, std::string_view, std::string_view, int> cases[] = {
            {"", 0, "1\r\n5", "1", 1},
            {"", 0, "15\n", "15", 2},
            {"", 0, "\r\n15", "", 0},
            {"", 0, "3\r4", "3", 1},
            {"12", 1, "3\n4", "132", 2},
            {"12", 2, "34", "1234", 4},
            {"", 0, "12\0 0034"sv, "12", 2},
            {"", 0,
             "\0"
             "15"sv,
             "", 0},
            {"99", 1,
             "1\0"
             "2"sv,
             "919", 2},
            {"99", 2, "1\0\n2"sv, "991", 3},
        };
        for (const auto& [before, cursor, pasted, after, cursorAfter] : cases) {
            const QString clip = QString::fromUtf8(pasted.data(), pasted.size());
            SCOPED_TRACE(::testing::PrintToString(std::string(pasted)));
            field->setText(QString::fromUtf8(before.data(), before.size()));
            field->setCursorPosition(cursor);
            QApplication::clipboard()->setText(clip);
            ASSERT_EQ(QApplication::clipboard()->text(), clip);  // the clipboard keeps NULs
            field->paste();
            EXPECT_EQ(field->text().toStdString(), after);
            EXPECT_EQ(field->cursorPosition(), cursorAfter);
        }
    });
}

TEST(Dialog, MissingTemplateGivesMinusOne)
{
    EXPECT_EQ(DialogBoxParamA(nullptr, "NOSUCHDLG", nullptr, DialogProc, 0), -1);
}

}  // namespace
