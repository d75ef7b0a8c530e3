#include "dialog_harness.h"

#include "platform/posix/kernel.h"
#include "platform/qt/qt_backend.h"
#include "resource.h"
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The message is logged before it is handled, so one sent during the handling comes after it in
// g_seen.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back({message, wParam});
    return DialogProc(dialog, message, wParam, lParam);
}

// A box that no test dismisses would hold the suite until CTest's timeout:
// one still up after this long fails the test and is dismissed. A box that a
// test watches for (DismissNextBox) is that test's to dismiss, however slowly.
constexpr int kUnexpectedBoxMs = 3000;

// The timer belongs to owner and is deleted with it, which ends the watch.
void WatchForUnexpectedBoxes(QObject* owner)
{
    auto* timer = new QTimer(owner);
    auto firstSeen = std::make_shared<std::map<QMessageBox*, Clock::time_point>>();
    QObject::connect(timer, &QTimer::timeout, [firstSeen] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible() || g_boxesAwaited > 0)
                continue;
            // emplace leaves an existing entry alone, so this is the time of the first sighting,
            // however often the box is polled.
            auto seen = firstSeen->emplace(box, Clock::now()).first->second;
            if (Clock::now() - seen < std::chrono::milliseconds(kUnexpectedBoxMs))
                continue;
            ADD_FAILURE() << "unexpected box \"" << box->windowTitle().toStdString() << ": "
                          << box->text().toStdString() << "\"";
            // The entry goes before the click, so a later box at the same address starts with a
            // fresh time.
            firstSeen->erase(box);
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(100);
}

}  // namespace

std::vector<Seen> g_seen;

int CountSeen(UINT message)
{
    return static_cast<int>(std::count_if(g_seen.begin(), g_seen.end(),
                                          [&](const Seen& s) { return s.message == message; }));
}

int g_boxesAwaited = 0;

INT_PTR RunDialog(const std::function<void(HWND)>& script)
{
    g_seen.clear();
    // As a local it outlives the modal loop and takes the watchdog's timer with it on return.
    QObject watchdog;
    WatchForUnexpectedBoxes(&watchdog);
    QTimer::singleShot(0, [&] {
        HWND dialog = qtbackend::CurrentDialog();
        ASSERT_NE(dialog, nullptr);
        // A script may end the dialog itself; its result then stands, and kLeftOpen is used only
        // otherwise.
        script(dialog);
        if (!qtbackend::DialogEnded(dialog))
            EndDialog(dialog, kLeftOpen);
    });
    return DialogBoxParamA(nullptr, "MPFRDLG", nullptr, RecordingProc, 0);
}

std::string Text(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    char text[1024];
    GetWindowTextA(control, text, sizeof text);
    return text;
}

QWidget* Widget(HWND dialog, int id)
{
    return qtbackend::WidgetOf(GetDlgItem(dialog, id));
}

void Click(HWND dialog, int id)
{
    QTest::mouseClick(Widget(dialog, id), Qt::LeftButton);
}

bool WaitForStatusReady(HWND dialog, int timeoutMs)
{
    return QTest::qWaitFor([&] { return Text(dialog, IDC_STATUS) == "Ready"; }, timeoutMs);
}

// Returns at once; the work is done later by a timer that polls every 5 ms. The caller's seen is
// held by reference and must live until the box has been dismissed.
void DismissNextBox(BoxSeen& seen, int delayMs, std::function<void()> whileShown)
{
    auto* timer = new QTimer;
    // Counted here rather than at the first poll, so the watchdog already stands back when the box
    // appears.
    ++g_boxesAwaited;
    QObject::connect(timer, &QTimer::timeout, [timer, &seen, delayMs, whileShown] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible() || seen.shown)
                continue;
            seen = {true, box->text().toStdString(), box->windowTitle().toStdString(), box->icon()};
            timer->stop();
            // The timer is in the middle of its own timeout signal, so it is deleted later, not on
            // the spot.
            timer->deleteLater();
            // The box may be gone after the delay or after whileShown; the guarded pointer is then
            // null and the click is skipped.
            QPointer<QMessageBox> target(box);
            QTimer::singleShot(delayMs, [target, whileShown] {
                if (whileShown)
                    whileShown();
                if (target)
                    target->button(QMessageBox::Ok)->click();
                // Given back only after the click, so the box stays exempt from the watchdog for
                // the whole delay.
                --g_boxesAwaited;
            });
            return;
        }
    });
    timer->start(5);
}

void SetNumber(HWND dialog, const std::string& text)
{
    SetWindowTextA(GetDlgItem(dialog, IDC_NUMBER), text.c_str());
}

bool WaitUntilActive(QWidget* window)
{
    return QTest::qWaitFor([&] { return window->isActiveWindow() && QApplication::focusWidget(); },
                           10000);
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith("wayland");
}

int CaptionHeight(HWND dialog)
{
    QWidget* caption = qtbackend::CaptionOf(dialog);
    return caption ? caption->height() : 0;
}

void ExpectTheDialogKeepsItsSize(QWidget* window)
{
    if (qtbackend::CompositorForcesItsSizes()) {
        EXPECT_EQ(window->minimumSize(), window->size());
        EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    } else {
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the dialog must not resize";
    }
}

std::vector<WORD> CommandsSeen()
{
    std::vector<WORD> commands;
    // The low word of wParam is the control id; the high word, a notification code, is dropped.
    for (const Seen& seen : g_seen)
        if (seen.message == WM_COMMAND)
            commands.push_back(LOWORD(seen.wParam));
    return commands;
}

int main(int argc, char** argv)
{
    // No display needed; CTest sets this too, but test discovery runs us bare.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QApplication> application = qtbackend::StartApplication();
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // Let factor workers of the tests finish before the process tears down.
    for (int wait = 0; RunningThreadCount() != 0 && wait < 6000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The program ends without Qt's teardown. Under Wayland that teardown can
    // hang (Qt's display waits for its event thread, which waits on a read),
    // so there the suite ends as the program does; elsewhere Qt is torn down,
    // for LeakSanitizer to see what the tests leave.
    if (OnWayland()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
