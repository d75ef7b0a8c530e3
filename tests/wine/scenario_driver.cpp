// The end-to-end scenario (tests/data/scenario.txt) on the real Win32 API:
// each run starts mpdemo.exe, drives its dialog from outside, as a Windows
// test would, and ends with the process's exit code. The keys are real input
// (SendInput) to the dialog in the foreground.
#include "scenario_driver.h"

#include "dialog_table.h"
#include "from_outside.h"
#include "scenario.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The longest that a wait, box or exit step may take. WaitFor polls every 20 ms, so a step whose
// condition holds earlier ends earlier.
constexpr int kJobWaitSeconds = 60;

// Counts over all runs of the scenario, not per run, and decides the exit code of RunScenario.
int g_failures = 0;

void Report(bool ok, const ScenarioStep& step, const std::string& detail = "")
{
    std::printf("%s: scenario line %d: %s %s %s%s\n", ok ? "ok" : "FAIL", step.line,
                step.verb.c_str(), step.control.c_str(), step.rest.c_str(),
                detail.empty() ? "" : (" (" + detail + ")").c_str());
    std::fflush(stdout);
    g_failures += ok ? 0 : 1;
}

// The visible top-level windows of the process other than the dialog: its boxes.
HWND FindBox(DWORD process, HWND dialog)
{
    // EnumWindows takes a plain function pointer, so the lambda can capture nothing: what to look
    // for and what was found travel through the LPARAM instead.
    struct Search {
        DWORD process;
        HWND dialog, found;
    } search{process, dialog, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            char name[32] = {};
            GetClassNameA(window, name, sizeof name);
            // The dialog and its message boxes share the class #32770, so only the handle tells
            // them apart.
            if (owner == s->process && window != s->dialog && std::string(name) == "#32770" &&
                IsWindowVisible(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Text sends WM_GETTEXT because GetWindowText cannot read a control of another process. Statics
// without text are passed over; of several with text, the last one counts.
std::string BoxMessage(HWND box)
{
    std::string message;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM parameter) -> BOOL {
            char name[32] = {};
            GetClassNameA(child, name, sizeof name);
            std::string text = Text(child);
            if (std::string(name) == "Static" && !text.empty())
                *reinterpret_cast<std::string*>(parameter) = text;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&message));
    return message;
}

struct Keys {
    std::vector<WORD> held;  // pressed before the key and released after it
    WORD key;
};

const std::map<std::string, Keys> kKeys = {
    {"Tab", {{}, VK_TAB}},     {"shift+Tab", {{VK_SHIFT}, VK_TAB}}, {"Return", {{}, VK_RETURN}},
    {"space", {{}, VK_SPACE}}, {"Escape", {{}, VK_ESCAPE}},         {"alt+F4", {{VK_MENU}, VK_F4}},
};

// The events go out in one SendInput call, so no other input comes between them. For alt+F4 they
// are Alt down, F4 down, F4 up, Alt up; a modifier not released would still be held for the next
// key step.
void SendKeys(const Keys& keys)
{
    std::vector<INPUT> inputs;
    auto add = [&](WORD key, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD held : keys.held)
        add(held, false);
    add(keys.key, false);
    add(keys.key, true);
    for (auto held = keys.held.rbegin(); held != keys.held.rend(); ++held)
        add(*held, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// One process of the program and its dialog. Start comes first and must succeed, then Step is
// called until it returns false; the destructor ends whatever is still running.
class Run {
public:
    explicit Run(const std::map<std::string, int>& ids) : ids_(ids) {}

    bool Start(const char* exePath)
    {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::string commandLine = std::string("\"") + exePath + "\"";
        if (!CreateProcessA(exePath, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process_))
            return false;
        // Only the process handle is needed later, for the waits, the exit code and the
        // destructor.
        CloseHandle(process_.hThread);
        // Complete once visible and initialised (the last field it fills).
        return WaitFor(
                   [&] {
                       // The title is searched among the windows of all processes, so the owner is
                       // compared with the process just started. Without a window the owner stays
                       // 0 and the field is not read.
                       dialog_ = FindWindowA(nullptr, "MPIR and MPFR tests");
                       DWORD owner = 0;
                       if (dialog_)
                           GetWindowThreadProcessId(dialog_, &owner);
                       return owner == process_.dwProcessId && IsWindowVisible(dialog_) &&
                              !Field(ids_.at("IDC_GMP_VERSION")).empty();
                   },
                   30) &&
               InTheForeground();
    }

    // Runs the step and reports it; false once the run cannot go on.
    bool Step(const ScenarioStep& step)
    {
        if (step.verb == "set") {
            SendMessageA(Control(step), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(step.rest.c_str()));
            Report(Field(Id(step)) == step.rest, step);
        } else if (step.verb == "press") {
            // Posted, not sent: a click whose handler opens a message box would hold a sent
            // message until the box closes, and the box step that closes it would never be
            // reached. What the click did is left to the steps after it.
            PostMessageA(Control(step), BM_CLICK, 0, 0);
            Report(true, step);
        } else if (step.verb == "key") {
            auto keys = kKeys.find(step.rest);
            if (keys == kKeys.end()) {
                Report(false, step, "no such key");
                return false;
            }
            bool sent = InTheForeground();
            SendKeys(keys->second);
            // A key that ends the program (Escape, Alt+F4) may end it before
            // it could be idle: its end is the key taken.
            bool taken = WaitForInputIdle(process_.hProcess, 10000) == 0 ||
                         WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
            Report(sent && taken, step);
        } else if (step.verb == "focus") {
            HWND focus = nullptr;
            // The lambda keeps the last focus it saw, so that a failure can name the control that
            // had it instead.
            bool focused = WaitFor([&] { return (focus = Focus()) == Control(step); }, 5);
            Report(focused, step,
                   focused ? "" : "the focus is on id " + std::to_string(GetDlgCtrlID(focus)));
        } else if (step.verb == "wait") {
            bool held = WaitFor([&] { return Expected(step); }, kJobWaitSeconds);
            Report(held, step, "reads \"" + Field(Id(step)) + "\"");  // once the wait is over
        } else if (step.verb == "expect") {
            // Unlike wait, this looks once: the field must already read as expected.
            Report(Expected(step), step, "reads \"" + Field(Id(step)) + "\"");
        } else if (step.verb == "box") {
            HWND box = nullptr;
            bool shown = WaitFor([&] { return (box = FindBox(process_.dwProcessId, dialog_)); },
                                 kJobWaitSeconds);
            // A wrong message fails the step, but the box is still closed and the run goes on.
            // Only a box that never came ends the run.
            Report(shown && BoxMessage(box) == step.rest, step, shown ? BoxMessage(box) : "no box");
            if (!shown)
                return false;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            // The box must be gone before the next step, or a following box step could find this
            // one again.
            WaitFor([&] { return !IsWindow(box); }, 10);
        } else if (step.verb == "exit") {
            bool ended =
                WaitForSingleObject(process_.hProcess, kJobWaitSeconds * 1000) == WAIT_OBJECT_0;
            DWORD code = STILL_ACTIVE;
            GetExitCodeProcess(process_.hProcess, &code);
            // A process still running also yields a code, STILL_ACTIVE (259), so the code counts
            // only if the wait saw the end.
            Report(ended && code == static_cast<DWORD>(std::stoi(step.rest)), step,
                   ended ? "exit code " + std::to_string(code) : "it did not end");
            // False even on success: with the process gone, no further step can run.
            return false;
        } else {
            Report(false, step, "a step this driver cannot run");
            return false;
        }
        return true;
    }

    ~Run()
    {
        if (!process_.hProcess)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
    }

private:
    // Throws std::out_of_range for a name the resource header does not define. Steps without a
    // control (key, box, exit) must not come here.
    int Id(const ScenarioStep& step) const { return ids_.at(step.control); }
    HWND Control(const ScenarioStep& step) const { return GetDlgItem(dialog_, Id(step)); }
    std::string Field(int id) const { return Text(GetDlgItem(dialog_, id)); }

    // Keys go to the foreground window. Wine brings its key state into line
    // with the X server's as the window takes the X focus, and a modifier
    // held then is let go: the keys wait until the program has taken in its
    // activation and has nothing left to do.
    bool InTheForeground()
    {
        if (GetForegroundWindow() != dialog_)
            SetForegroundWindow(dialog_);
        return WaitFor([&] { return GetForegroundWindow() == dialog_; }, 10) &&
               WaitForInputIdle(process_.hProcess, 10000) == 0;
    }

    HWND Focus() const
    {
        // GetGUIThreadInfo fails unless cbSize is set; the zeroed struct then gives a null focus.
        // GetFocus would not do, as it sees only the calling thread's own windows.
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog_, nullptr), &info);
        return info.hwndFocus;
    }

    bool Expected(const ScenarioStep& step) const
    {
        return ReadsAs(
            Field(Id(step)), step.rest,
            [&](const std::string& name) { return Field(ids_.at(name)); },
            [](const std::string& text, const std::string& pattern) {
                // The whole text must match: "Ready" fits the pattern "Read." but not "Read".
                return std::regex_match(text, std::regex(pattern));
            });
    }

    // Held by reference: the map must outlive the run.
    const std::map<std::string, int>& ids_;
    PROCESS_INFORMATION process_ = {};
    HWND dialog_ = nullptr;
};

}  // namespace

int RunScenario(const char* scenarioPath, const char* resourceHeader, const char* exePath)
{
    std::map<std::string, int> ids = ReadControlIds(resourceHeader);
    std::vector<int> linesRun;
    for (const ScenarioRun& steps : ReadScenario(scenarioPath)) {
        // Made anew in each pass, so one run's process is dealt with before the next starts.
        Run run(ids);
        if (!run.Start(exePath)) {
            std::printf("FAIL: mpdemo.exe did not open its dialog for the run at line %d\n",
                        steps.front().line);
            ++g_failures;
            continue;
        }
        for (const ScenarioStep& step : steps) {
            // Noted before the step runs, so a failing step still counts as run.
            linesRun.push_back(step.line);
            if (!run.Step(step))
                break;
        }
    }
    bool whole = linesRun == ScenarioStepLines(scenarioPath);
    std::printf("%s: every step of the scenario ran (%zu)\n", whole ? "ok" : "FAIL",
                linesRun.size());
    g_failures += whole ? 0 : 1;
    std::printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
