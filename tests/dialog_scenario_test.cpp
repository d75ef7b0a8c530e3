// The end-to-end scenario (tests/data/scenario.txt) on the Qt backend: each
// run is one dialog, driven by real clicks and keys.
#include "dialog_harness.h"
#include "dialog_table.h"
#include "platform/qt/qt_backend.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// A key with the modifiers held during its press, the two values PressKey hands to
// QTest::keyClick.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Maps the names a "key" step may give, matched exactly, case included. Shift+Tab is stored as
// Key_Backtab, the key Qt reports for that chord, rather than as Key_Tab with Shift.
const std::map<std::string, Key> kKeys = {
    {"Tab", {Qt::Key_Tab, Qt::NoModifier}},
    {"shift+Tab", {Qt::Key_Backtab, Qt::ShiftModifier}},
    {"Return", {Qt::Key_Return, Qt::NoModifier}},
    {"space", {Qt::Key_Space, Qt::NoModifier}},
    {"Escape", {Qt::Key_Escape, Qt::NoModifier}},
    {"alt+F4", {Qt::Key_F4, Qt::AltModifier}},
};

// Carries out the steps of one run on an open dialog. Run picks the action by the step's verb, and
// the checks end in Holds, which reports the control's present text when they fail. The verbs
// "box" and "exit" are not known here: the test's loop deals with them itself.
class ScenarioDriver {
public:
    // The map is kept by reference, so it must outlive the driver.
    ScenarioDriver(HWND dialog, const std::map<std::string, int>& ids) : dialog_(dialog), ids_(ids)
    {
    }

    // Runs the step; false, with a failure added, if it cannot be run or does not hold.
    bool Run(const ScenarioStep& step)
    {
        // The text is read back after it is set, so a field that alters or cuts it fails the step.
        if (step.verb == "set")
            return Holds(SetWindowTextA(Control(step), step.rest.c_str()) &&
                             Text(dialog_, Id(step)) == step.rest,
                         step);
        // Only the click is made here; what it brings about is left to later steps to check.
        if (step.verb == "press") {
            Click(dialog_, Id(step));
            return true;
        }
        if (step.verb == "key")
            return PressKey(step.rest);
        if (step.verb == "focus")
            return Holds(QApplication::focusWidget() == Widget(dialog_, Id(step)), step);
        // The same comparison as "expect", but repeated while events are processed, until it holds
        // or kHangGuardMs has passed.
        if (step.verb == "wait")
            return Holds(QTest::qWaitFor([&] { return Expected(step); }, kHangGuardMs), step);
        if (step.verb == "expect")
            return Holds(Expected(step), step);
        ADD_FAILURE() << "a step this driver cannot run";
        return false;
    }

private:
    // A control name that is not in the map makes at() throw std::out_of_range.
    int Id(const ScenarioStep& step) const { return ids_.at(step.control); }
    HWND Control(const ScenarioStep& step) const { return GetDlgItem(dialog_, Id(step)); }

    bool Holds(bool holds, const ScenarioStep& step)
    {
        if (!holds)
            ADD_FAILURE() << "does not hold; " << step.control << " reads \""
                          << Text(dialog_, Id(step)) << "\"";
        return holds;
    }

    bool PressKey(const std::string& name)
    {
        auto key = kKeys.find(name);
        if (key == kKeys.end()) {
            ADD_FAILURE() << "no such key";
            return false;
        }
        // With no focus widget the key goes to the dialog's window.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                      : qtbackend::WidgetOf(dialog_);
        QTest::keyClick(target, key->second.key, key->second.modifiers);
        return true;
    }

    bool Expected(const ScenarioStep& step) const
    {
        return ReadsAs(
            Text(dialog_, Id(step)), step.rest,
            [&](const std::string& name) { return Text(dialog_, ids_.at(name)); },
            [](const std::string& text, const std::string& pattern) {
                // Anchoring makes the pattern cover the whole text: "1" does not match "15".
                return QRegularExpression(QRegularExpression::anchoredPattern(pattern.c_str()))
                    .match(QString::fromStdString(text))
                    .hasMatch();
            });
    }

    HWND dialog_;
    const std::map<std::string, int>& ids_;
};

TEST(Dialog, RunsTheEndToEndScenario)
{
    const std::string path = std::string(MPDEMO_TEST_DATA) + "/scenario.txt";
    const std::map<std::string, int> ids = ReadControlIds(MPDEMO_RESOURCE_HEADER);
    // Gathers line numbers over all the runs, for the comparison at the end.
    std::vector<int> linesRun;
    for (const ScenarioRun& run : ReadScenario(path)) {
        // A return or a failed ASSERT inside the script leaves only the lambda, so an exitCode
        // still empty afterwards tells the test that the run never reached its exit step.
        std::optional<int> exitCode;
        INT_PTR result = RunDialog([&](HWND dialog) {
            QWidget* window = qtbackend::WidgetOf(dialog);
            window->activateWindow();
            ASSERT_TRUE(WaitUntilActive(window));
            ScenarioDriver driver(dialog, ids);
            for (std::size_t i = 0; i < run.size(); ++i) {
                const ScenarioStep& step = run[i];
                SCOPED_TRACE("scenario line " + std::to_string(step.line) + ": " + step.verb + " " +
                             step.control + " " + step.rest);
                // Recorded before the verb is looked at, so that "box" and "exit" steps count as
                // run too.
                linesRun.push_back(step.line);
                if (step.verb == "exit") {
                    exitCode = std::stoi(step.rest);
                    EXPECT_TRUE(QTest::qWaitFor([&] { return qtbackend::DialogEnded(dialog); },
                                                kHangGuardMs))
                        << "the dialog did not end";
                    return;
                }
                if (step.verb == "box")
                    continue;  // watched for from the step before
                // A box on the dialog's thread holds the step that raised it:
                // its watcher starts first.
                BoxSeen box;
                bool boxNext = i + 1 < run.size() && run[i + 1].verb == "box";
                if (boxNext)
                    DismissNextBox(box);
                if (!driver.Run(step))
                    return;
                if (boxNext) {
                    // The box may also come after the step has returned, so it is waited for.
                    ASSERT_TRUE(QTest::qWaitFor([&] { return box.shown; }, kHangGuardMs))
                        << "no box came";
                    EXPECT_EQ(box.text, run[i + 1].rest);
                    // box.shown is set when the box is seen, before it is dismissed; the count
                    // falls to 0 only after the dismissal, so the next step does not start under
                    // an open box.
                    ASSERT_TRUE(QTest::qWaitFor([&] { return g_boxesAwaited == 0; }, kHangGuardMs));
                }
            }
            ADD_FAILURE() << "a run without an exit step";
        });
        ASSERT_TRUE(exitCode) << "the run stopped early";
        // IDOK counts as exit code 0 and any other result as 1.
        EXPECT_EQ(result == IDOK ? 0 : 1, *exitCode) << "as WinMain gives it";
    }
    // Compares order as well as content, so steps written after a run's "exit" would show up here
    // as missing.
    EXPECT_EQ(linesRun, ScenarioStepLines(path)) << "a step was left out";
}

}  // namespace
