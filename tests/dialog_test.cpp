// The dialog on the Qt backend, driven through the same calls the program
// makes and through real mouse and key events.
#include "jobs/jobs.h"
#include "platform/posix/kernel.h"
#include "platform/qt/qt_backend.h"
#include "resource.h"
#include "test_data.h"
#include "time_text.h"
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include <gmp.h>
#include <mpfr.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLeftOpen = -2;  // what the harness ends a dialog with that a test left open

// Every message the dialog procedure saw, in order.
struct Seen {
    UINT message;
    WPARAM wParam;
};
std::vector<Seen> g_seen;

INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back({message, wParam});
    return DialogProc(dialog, message, wParam, lParam);
}

int CountSeen(UINT message)
{
    return static_cast<int>(std::count_if(g_seen.begin(), g_seen.end(),
                                          [&](const Seen& s) { return s.message == message; }));
}

// A box that no test dismisses would hold the suite until CTest's timeout:
// one still up after this long fails the test and is dismissed. A box that a
// test watches for (DismissNextBox) is that test's to dismiss, however slowly.
constexpr int kUnexpectedBoxMs = 3000;
int g_boxesAwaited = 0;

void WatchForUnexpectedBoxes(QObject* owner)
{
    auto* timer = new QTimer(owner);
    auto firstSeen = std::make_shared<std::map<QMessageBox*, Clock::time_point>>();
    QObject::connect(timer, &QTimer::timeout, [firstSeen] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible() || g_boxesAwaited > 0)
                continue;
            auto seen = firstSeen->emplace(box, Clock::now()).first->second;
            if (Clock::now() - seen < std::chrono::milliseconds(kUnexpectedBoxMs))
                continue;
            ADD_FAILURE() << "unexpected box \"" << box->windowTitle().toStdString() << ": "
                          << box->text().toStdString() << "\"";
            firstSeen->erase(box);
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(100);
}

// Runs the dialog as WinMain does, with script acting inside its modal loop.
INT_PTR RunDialog(const std::function<void(HWND)>& script)
{
    g_seen.clear();
    QObject watchdog;
    WatchForUnexpectedBoxes(&watchdog);
    QTimer::singleShot(0, [&] {
        HWND dialog = qtbackend::CurrentDialog();
        ASSERT_NE(dialog, nullptr);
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

bool WaitForStatusReady(HWND dialog, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return Text(dialog, IDC_STATUS) == "Ready"; }, timeoutMs);
}

struct BoxSeen {
    bool shown = false;
    std::string text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Watches for the next message box and dismisses it after delayMs. A box
// shown on the GUI thread blocks the click that raised it, so the watcher
// has to be running before the click.
void DismissNextBox(BoxSeen& seen, int delayMs = 0, std::function<void()> whileShown = {})
{
    auto* timer = new QTimer;
    ++g_boxesAwaited;
    QObject::connect(timer, &QTimer::timeout, [timer, &seen, delayMs, whileShown] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible() || seen.shown)
                continue;
            seen = {true, box->text().toStdString(), box->windowTitle().toStdString(), box->icon()};
            timer->stop();
            timer->deleteLater();
            QPointer<QMessageBox> target(box);
            QTimer::singleShot(delayMs, [target, whileShown] {
                if (whileShown)
                    whileShown();
                if (target)
                    target->button(QMessageBox::Ok)->click();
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

// Under Wayland the compositor, not the program, activates a window, and Qt
// cannot wait for it as it can elsewhere.
bool WaitUntilActive(QWidget* window)
{
    return QTest::qWaitFor([&] { return window->isActiveWindow() && QApplication::focusWidget(); },
                           10000);
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith("wayland");
}

// Where the dialog draws its own title bar (Wayland), its controls lie below it.
int CaptionHeight(HWND dialog)
{
    QWidget* caption = qtbackend::CaptionOf(dialog);
    return caption ? caption->height() : 0;
}

// The dialog keeps its size. On Wayland, where a compositor may maximise or
// resize it anyway, it keeps only its minimum, its size at start.
void ExpectTheDialogKeepsItsSize(QWidget* window)
{
    if (OnWayland()) {
        EXPECT_EQ(window->minimumSize(), window->size());
        EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    } else {
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the dialog must not resize";
    }
}

TEST(Dialog, OpensWithDefaultsVersionsAndBoldTitles)
{
    INT_PTR result = RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        EXPECT_EQ(window->windowTitle().toStdString(), "MPIR and MPFR tests");
        EXPECT_EQ(Text(dialog, IDC_NUMBER), "28156293808444714733245429");
        EXPECT_EQ(Text(dialog, IDC_STATUS), "Ready");
        EXPECT_EQ(Text(dialog, IDC_MPFR_VERSION), mpfr_get_version());
        EXPECT_EQ(Text(dialog, IDC_MPIR_VERSION), IntegerLibraryVersion());
        EXPECT_EQ(Text(dialog, IDC_GMP_VERSION), gmp_version);
        for (int id : {IDC_FACTOR_FOUND, IDC_TIME, IDC_PI_DIGITS})
            EXPECT_EQ(Text(dialog, id), "") << id;
        for (int id : {IDC_RHO_GROUP, IDC_PI_GROUP}) {
            QFont font = Widget(dialog, id)->font();
            EXPECT_EQ(font.weight(), QFont::Bold) << id;
            EXPECT_NEAR(QFontMetrics(font).height(), 22, 1) << id;  // the character cell
            std::string family = QFontInfo(font).family().toStdString();
            EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family;
        }
        EXPECT_NE(g_titleFont, nullptr);
        EXPECT_FALSE(window->isMinimized());
        ExpectTheDialogKeepsItsSize(window);
    });
    EXPECT_EQ(result, kLeftOpen);
    EXPECT_EQ(g_titleFont, nullptr) << "WM_DESTROY deletes the title font";
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.front().message, UINT{WM_INITDIALOG});
    EXPECT_EQ(g_seen.back().message, UINT{WM_DESTROY});
}

// Wine's dialog manager is the reference for where each control sits; its
// figures are in tests/data/dialog_geometry_wine.txt.
TEST(Dialog, ControlsSitWhereWinesDialogManagerPutsThem)
{
    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        int top = CaptionHeight(dialog);
        EXPECT_EQ(window->size(), QSize(830, 405 + top));
        // Template order is Z-order, top first; Qt lists children bottom first.
        const QObjectList& children = window->children();
        std::vector<QWidget*> controls;
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (auto* widget = qobject_cast<QWidget*>(*child);
                widget && !widget->isWindow() && widget != qtbackend::CaptionOf(dialog))
                controls.push_back(widget);
        }
        std::vector<std::string> rows = ReadDataLines("dialog_geometry_wine.txt");
        ASSERT_EQ(rows.size(), 20u);
        ASSERT_EQ(controls.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::istringstream fields(rows[i]);
            int row, id, x, y, width, height;
            fields >> row >> id >> x >> y >> width >> height;
            if (id != -1) {
                EXPECT_EQ(controls[i], Widget(dialog, id)) << "row " << row;
            }
            QRect actual = controls[i]->geometry();
            EXPECT_EQ(actual, QRect(x, top + y, width, height))
                << "row " << row << ": " << actual.x() << " " << actual.y() << " " << actual.width()
                << " " << actual.height();
        }
    });
}

TEST(Dialog, GroupBoxTitlesSitOnTheirFrameLines)
{
    RunDialog([](HWND dialog) {
        for (int id : {IDC_RHO_GROUP, IDC_PI_GROUP}) {
            SCOPED_TRACE(id);
            QWidget* group = Widget(dialog, id);
            QImage image = group->grab().toImage();
            QColor window = group->palette().color(QPalette::Window);
            auto isBackground = [&](int x, int y) { return image.pixelColor(x, y) == window; };
            // The top line, seen right of the title: the first row that is not background.
            int right = image.width() - 20, line = 0;
            while (line < image.height() && isBackground(right, line))
                ++line;
            // Wine draws it 10 pixels down for the 22-pixel title font (y 66 for
            // the factoring group box at y 56).
            EXPECT_EQ(line, 10);
            EXPECT_FALSE(isBackground(0, line + 5)) << "the left line";
            EXPECT_TRUE(isBackground(image.width() / 2, image.height() / 2))
                << "the inside is not filled";
            // Where the title stands the line is broken, and the title reaches above it.
            bool titleAboveLine = false;
            for (int x = 7; x < 40; ++x)
                for (int y = 0; y < line; ++y)
                    titleAboveLine = titleAboveLine || !isBackground(x, y);
            EXPECT_TRUE(titleAboveLine);
            EXPECT_TRUE(isBackground(5, line) || isBackground(6, line) || !isBackground(1, line));
        }
        // The digits field lies inside its frame, below the top line.
        EXPECT_GT(Widget(dialog, IDC_PI_DIGITS)->y(), Widget(dialog, IDC_PI_GROUP)->y() + 10);
    });
}

// Under a fractional scale factor a logical pixel covers one or two device
// pixels, and a line drawn across a pixel boundary, or under a child or a
// sibling, is lost. CTest runs this at 1.25, 1.5 and 2 as well.
TEST(Dialog, EveryFrameLineIsDrawnAtTheScreensScale)
{
    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        QImage image = window->grab().toImage();
        double scale = image.devicePixelRatio();
        ASSERT_EQ(scale, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
        int background = window->palette().color(QPalette::Window).lightness();
        // Is a device pixel that the logical line at `edge` covers darker than
        // the dialog, at `along` on the line?
        auto lineAt = [&](Qt::Orientation line, int edge, int along) {
            int at = static_cast<int>(along * scale);
            for (int pixel = static_cast<int>(edge * scale); pixel < (edge + 1) * scale; ++pixel) {
                QColor colour = line == Qt::Horizontal ? image.pixelColor(at, pixel)
                                                       : image.pixelColor(pixel, at);
                if (colour.lightness() < background - 24)
                    return true;
            }
            return false;
        };
        for (int id : {IDC_MPFR_VERSION, IDC_MPIR_VERSION, IDC_GMP_VERSION, IDC_NUMBER,
                       IDC_FACTOR_FOUND, IDC_PI_DIGITS, IDC_TIME, IDC_STATUS, IDC_EXIT, IDC_FACTOR,
                       IDC_CALCULATE, IDC_RHO_GROUP, IDC_PI_GROUP}) {
            QRect frame = Widget(dialog, id)->geometry();
            bool group = id == IDC_RHO_GROUP || id == IDC_PI_GROUP;
            int top = group ? frame.top() + 10 : frame.top();  // a group's line runs mid-title
            int topAlong = group ? frame.right() - 10 : frame.center().x();  // right of the title
            SCOPED_TRACE(testing::Message() << "control " << id << " at scale " << scale);
            EXPECT_TRUE(lineAt(Qt::Horizontal, top, topAlong)) << "top";
            EXPECT_TRUE(lineAt(Qt::Horizontal, frame.bottom(), frame.center().x())) << "bottom";
            EXPECT_TRUE(lineAt(Qt::Vertical, frame.left(), frame.center().y())) << "left";
            EXPECT_TRUE(lineAt(Qt::Vertical, frame.right(), frame.center().y())) << "right";
        }
    });
}

// How many pixels of two pictures of the dialog differ, leaving out the
// time field, whose text changes from run to run; -1 if their sizes differ.
int PixelsThatDiffer(QImage shown, QImage picture, QRect timeField)
{
    if (shown.size() != picture.size())
        return -1;
    shown = shown.convertToFormat(QImage::Format_RGB32);
    picture = picture.convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differ += !timeField.contains(x, y) && shown.pixel(x, y) != picture.pixel(x, y);
    return differ;
}

// The README's picture is the dialog after Factor and Calculate, as this
// build draws it. MPDEMO_WRITE_PICTURE=FILE writes the picture instead of
// comparing (scripts/screenshot.sh).
TEST(Dialog, LooksAsTheReadmePictureShows)
{
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "the picture is of the dialog without a window system's frame";
#ifdef MPDEMO_UNDER_EMULATOR
    GTEST_SKIP() << "the picture is of the amd64 build; arm64's Qt under qemu places the same "
                    "glyphs a pixel apart here and there";
#endif
    RunDialog([](HWND dialog) {
        Click(dialog, IDC_FACTOR);
        ASSERT_TRUE(WaitForStatusReady(dialog));
        Click(dialog, IDC_CALCULATE);
        ASSERT_TRUE(WaitForStatusReady(dialog));
        QImage shown = qtbackend::WidgetOf(dialog)->grab().toImage();
        if (const char* path = std::getenv("MPDEMO_WRITE_PICTURE")) {
            ASSERT_TRUE(shown.save(path)) << path;
            return;
        }
        QImage picture(MPDEMO_README_PICTURE);
        ASSERT_FALSE(picture.isNull()) << MPDEMO_README_PICTURE;
        int differ = PixelsThatDiffer(shown, picture, Widget(dialog, IDC_TIME)->geometry());
        bool kept = differ != 0 && shown.save("dialog-as-shown.png");
        EXPECT_EQ(differ, 0) << MPDEMO_README_PICTURE << " (" << picture.width() << "x"
                             << picture.height() << ") is not what this build shows ("
                             << shown.width() << "x" << shown.height()
                             << (kept ? ", kept as dialog-as-shown.png" : "")
                             << "); scripts/screenshot.sh makes it anew";
    });
}

TEST(Dialog, ReadOnlyFieldsHaveTheDialogColourAndTheNumberFieldIsWhite)
{
    RunDialog([](HWND dialog) {
        QColor window = qtbackend::WidgetOf(dialog)->palette().color(QPalette::Window);
        auto middle = [&](int id) {
            QImage image = Widget(dialog, id)->grab().toImage();
            // past text, before a scroll bar
            return image.pixelColor(image.width() - 30, image.height() / 2);
        };
        for (int id : {IDC_FACTOR_FOUND, IDC_STATUS, IDC_TIME, IDC_MPFR_VERSION, IDC_PI_DIGITS})
            EXPECT_EQ(middle(id), window) << id;
        EXPECT_EQ(middle(IDC_NUMBER), QColor(Qt::white));
    });
}

TEST(Dialog, WindowHasTheProgramIconAndOnlyACloseBox)
{
    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        QIcon icon = window->windowIcon();
        ASSERT_FALSE(icon.isNull());
        for (int size : {16, 32, 48})
            EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        Qt::WindowFlags flags = window->windowFlags();
        if (OnWayland()) {
            // Qt's frame there would offer minimise and maximise: the dialog draws its own.
            EXPECT_TRUE(flags & Qt::FramelessWindowHint);
            EXPECT_NE(qtbackend::CaptionOf(dialog), nullptr);
        } else {
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
            EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
            EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
            EXPECT_EQ(qtbackend::CaptionOf(dialog), nullptr);
        }
        ExpectTheDialogKeepsItsSize(window);
    });
}

// As Windows names them: by the label before the field, or else by the group
// box it lies in. Only the number field can be edited.
TEST(Dialog, EachFieldIsNamedAsOnWindowsAndOnlyTheNumberIsEditable)
{
    RunDialog([](HWND dialog) {
        const std::tuple<int, const char*, bool> fields[] = {
            {IDC_NUMBER, "Number to factor:", true},
            {IDC_FACTOR_FOUND, "Factor Found:", false},
            {IDC_STATUS, "Status:", false},
            {IDC_MPFR_VERSION, "MPFR Version:", false},
            {IDC_MPIR_VERSION, "MPIR Version:", false},
            {IDC_GMP_VERSION, "GMP Compatible Version:", false},
            {IDC_PI_DIGITS, "PI^1000 (Taken from \"Many Digits\" Friendly Competition)", false},
            {IDC_TIME, "Time (s):", false}};
        for (const auto& [id, name, editable] : fields) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Widget(dialog, id));
            ASSERT_NE(field, nullptr) << id;
            EXPECT_EQ(field->role(), QAccessible::EditableText) << id;
            EXPECT_EQ(field->text(QAccessible::Name).toStdString(), name) << id;
            EXPECT_EQ(field->state().editable, editable) << id;
            EXPECT_EQ(field->state().readOnly, !editable) << id;
            QAccessibleTextInterface* text = field->textInterface();
            ASSERT_NE(text, nullptr) << id;
            EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), Text(dialog, id)) << id;
        }
    });
}

// Each label and the field it names are related both ways (AT-SPI's
// labelled-by and label-for), so that a reader speaks the label once.
TEST(Dialog, EachLabelAndItsFieldAreRelated)
{
    RunDialog([](HWND dialog) {
        QAccessibleInterface* top =
            QAccessible::queryAccessibleInterface(qtbackend::WidgetOf(dialog));
        int related = 0;
        for (int i = 1; i < top->childCount(); ++i) {
            QAccessibleInterface* label = top->child(i - 1);
            QAccessibleInterface* field = top->child(i);
            if (label->role() != QAccessible::StaticText ||
                field->role() != QAccessible::EditableText)
                continue;
            SCOPED_TRACE(field->text(QAccessible::Name).toStdString());
            auto labelledBy = field->relations(QAccessible::Label);
            ASSERT_EQ(labelledBy.size(), 1);
            EXPECT_EQ(labelledBy[0].first->object(), label->object());
            auto labelFor = label->relations(QAccessible::Labelled);
            ASSERT_EQ(labelFor.size(), 1);
            EXPECT_EQ(labelFor[0].first->object(), field->object());
            EXPECT_EQ(field->text(QAccessible::Name), label->text(QAccessible::Name));
            ++related;
        }
        EXPECT_EQ(related, 7) << "every field but the digits, which its group box names";
    });
}

// A reader meets a dialog named by its title, with the controls in template
// (tab) order and the group boxes as groupings named by their titles.
TEST(Dialog, AccessibleTreeReadsInTemplateOrder)
{
    RunDialog([](HWND dialog) {
        QAccessibleInterface* top =
            QAccessible::queryAccessibleInterface(qtbackend::WidgetOf(dialog));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->role(), QAccessible::Dialog);
        EXPECT_EQ(top->text(QAccessible::Name).toStdString(), "MPIR and MPFR tests");
        // clang-format off
        const int order[] = {IDC_EXIT,      -1, IDC_NUMBER,       IDC_FACTOR,      -1,
                             IDC_FACTOR_FOUND, -1, IDC_STATUS,    IDC_RHO_GROUP,   IDC_PI_GROUP,
                             -1,            IDC_MPFR_VERSION, -1, IDC_MPIR_VERSION, -1,
                             IDC_GMP_VERSION, IDC_CALCULATE, IDC_PI_DIGITS, -1,    IDC_TIME};
        // clang-format on
        ASSERT_EQ(top->childCount(), static_cast<int>(std::size(order)));
        for (int i = 0; i < top->childCount(); ++i) {
            QAccessibleInterface* child = top->child(i);
            ASSERT_NE(child, nullptr) << i;
            EXPECT_EQ(top->indexOfChild(child), i);
            EXPECT_EQ(child->parent(), top) << i;
            if (order[i] != -1)
                EXPECT_EQ(child->object(), Widget(dialog, order[i])) << "child " << i;
            else
                EXPECT_EQ(child->role(), QAccessible::StaticText) << "child " << i;
        }
        for (int id : {IDC_RHO_GROUP, IDC_PI_GROUP}) {
            QAccessibleInterface* group = QAccessible::queryAccessibleInterface(Widget(dialog, id));
            EXPECT_EQ(group->role(), QAccessible::Grouping) << id;
            EXPECT_EQ(group->text(QAccessible::Name).toStdString(), Text(dialog, id)) << id;
            EXPECT_FALSE(group->state().invisible) << id;
        }
    });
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

// Run by CTest under a German locale (see tests/CMakeLists.txt).
TEST(Dialog, TimeTextKeepsItsPointUnderTheUsersLocale)
{
    const char* locale = std::getenv("LC_ALL");
    if (!locale || std::string(locale).rfind("de_DE", 0) != 0)
        GTEST_SKIP() << "runs under LC_ALL=de_DE.UTF-8";
    ASSERT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)).rfind("de_DE", 0), 0u)
        << "the German locale is not installed, so this test would prove nothing";
    RunDialog([](HWND dialog) {
        Click(dialog, IDC_CALCULATE);
        ASSERT_TRUE(WaitForStatusReady(dialog));
        std::string time = Text(dialog, IDC_TIME);
        EXPECT_TRUE(IsTimeText(time)) << time;
    });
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
            ASSERT_TRUE(QTest::qWaitFor([&] { return box.shown; }, 10000));
            EXPECT_EQ(box.text,
                      std::string(text) == "97" ? "Number is prime" : "Pollard's Rho error");
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_TRUE(QTest::qWaitFor([&] { return calculated; }, 10000));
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
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_FACTOR_DONE) == 2; }, 20000));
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
        ASSERT_TRUE(QTest::qWaitFor([] { return g_counterStart.load() != 0; }, 60000));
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
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_PI_DONE) == 1; }, 60000));
        EXPECT_EQ(Text(dialog, IDC_PI_DIGITS), ReadPiReference());
        EXPECT_TRUE(IsTimeText(Text(dialog, IDC_TIME)));

        holdTheWorker.unlock();
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_FACTOR_DONE) == 1; }, 60000));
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
            ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dialog, IDC_TIME) != "stale"; }, 5000));
            EXPECT_EQ(Text(dialog, IDC_TIME), "0.000000");
            EXPECT_EQ(Text(dialog, IDC_STATUS), "Ready");
        }
    });
}

std::vector<WORD> CommandsSeen()
{
    std::vector<WORD> commands;
    for (const Seen& seen : g_seen)
        if (seen.message == WM_COMMAND)
            commands.push_back(LOWORD(seen.wParam));
    return commands;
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
    const int tabStops[] = {IDC_EXIT,         IDC_NUMBER,       IDC_FACTOR,
                            IDC_FACTOR_FOUND, IDC_STATUS,       IDC_MPFR_VERSION,
                            IDC_MPIR_VERSION, IDC_GMP_VERSION,  IDC_CALCULATE,
                            IDC_TIME,         IDC_PI_DIGITS};
    for (int id : tabStops) {
        SCOPED_TRACE(id);
        bool closes = id == IDC_PI_DIGITS;
        INT_PTR result = RunDialog([id, closes](HWND dialog) {
            QWidget* control = Widget(dialog, id);
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Escape);
            if (closes) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return qtbackend::DialogEnded(dialog); }, 5000));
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

// On Wayland the close box is on the dialog's own title bar. A compositor may
// maximise the dialog or make it full screen whatever its size hints say, and
// ends a client whose window then keeps another size: the dialog takes the
// size it is given, and keeps working.
TEST(Dialog, OnWaylandTheCaptionClosesAndAnyCompositorSizeIsTaken)
{
    if (!OnWayland())
        GTEST_SKIP() << "runs under a Wayland compositor";
    EXPECT_EQ(RunDialog([](HWND dialog) {
                  QWidget* caption = qtbackend::CaptionOf(dialog);
                  ASSERT_TRUE(QTest::qWaitForWindowExposed(caption->window()));
                  int side = caption->height();
                  QTest::mouseClick(caption, Qt::LeftButton, {},
                                    QPoint(caption->width() - side / 2, side / 2));
              }),
              IDOK);

    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        int screenWidth = window->screen()->geometry().width();
        QSize normal = window->size();
        const std::pair<const char*, void (QWidget::*)()> states[] = {
            {"maximised", &QWidget::showMaximized}, {"full screen", &QWidget::showFullScreen}};
        for (const auto& [name, show] : states) {
            SCOPED_TRACE(name);
            (window->*show)();
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == screenWidth; }));
            EXPECT_EQ(qtbackend::CaptionOf(dialog)->width(), screenWidth);
            Click(dialog, IDC_FACTOR);
            ASSERT_TRUE(WaitForStatusReady(dialog));
            EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "5828330850547");
            window->showNormal();
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == normal; }));
        }
    });
}

// Under Wayland a box draws its own title bar, as the dialog does: a close
// box only, which dismisses it; Qt's frame would offer minimise too, and a
// minimised box outlives the dialog with nothing on screen.
TEST(Dialog, OnWaylandABoxOffersItsCloseBoxOnly)
{
    if (!OnWayland())
        GTEST_SKIP() << "runs under a Wayland compositor";
    RunDialog([](HWND dialog) {
        SetNumber(dialog, std::string(128, '1'));
        bool closedByItsCaption = false;
        ++g_boxesAwaited;
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> box;
            bool shown = QTest::qWaitFor([&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<QMessageBox*>(window);
                        shown && shown->isVisible())
                        box = shown;
                return !box.isNull();
            });
            if (!shown || !QTest::qWaitForWindowExposed(box))
                return;
            EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint)
                << "Qt's frame, with minimise";
            if (QWidget* caption = qtbackend::CaptionOf(box)) {
                EXPECT_EQ(caption->width(), box->width());
                int side = caption->height();
                QTest::mouseClick(caption, Qt::LeftButton, {},
                                  QPoint(caption->width() - side / 2, side / 2));
                closedByItsCaption = QTest::qWaitFor([&] { return !box || !box->isVisible(); });
            }
            if (box && box->isVisible())  // so that the test goes on to fail
                box->button(QMessageBox::Ok)->click();
        });
        Click(dialog, IDC_FACTOR);
        --g_boxesAwaited;
        EXPECT_TRUE(closedByItsCaption) << "no close box of its own closed the box";
        EXPECT_TRUE(qtbackend::WidgetOf(dialog)->isVisible());
    });
}

TEST(Dialog, TabVisitsEditsAndButtonsInTemplateOrder)
{
    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        window->activateWindow();
        ASSERT_TRUE(WaitUntilActive(window));
        // Active, the dialog has given the focus to its first tab stop.
        EXPECT_EQ(QApplication::focusWidget(), Widget(dialog, IDC_EXIT));
        const int expected[] = {IDC_NUMBER,       IDC_FACTOR,       IDC_FACTOR_FOUND, IDC_STATUS,
                                IDC_MPFR_VERSION, IDC_MPIR_VERSION, IDC_GMP_VERSION,  IDC_CALCULATE,
                                IDC_PI_DIGITS,    IDC_TIME,         IDC_EXIT};
        for (int id : expected) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                            Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), Widget(dialog, id)) << "expected " << id;
        }
    });
}

// As under Wine: the focus is drawn from the start, and the push button that
// has it is the default one and looks it; with the focus in a field, no button is.
TEST(Dialog, TheFocusShowsFromTheStartAndItsButtonIsTheDefault)
{
    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        window->activateWindow();
        ASSERT_TRUE(WaitUntilActive(window));
        auto* exit = qobject_cast<QPushButton*>(Widget(dialog, IDC_EXIT));
        auto* factor = qobject_cast<QPushButton*>(Widget(dialog, IDC_FACTOR));
        ASSERT_EQ(QApplication::focusWidget(), exit);
        EXPECT_TRUE(exit->isDefault());
        QStyleOptionButton drawnAs;
        drawnAs.initFrom(exit);  // what the style draws the button from
        EXPECT_TRUE(drawnAs.state & QStyle::State_HasFocus);
        EXPECT_TRUE(drawnAs.state & QStyle::State_KeyboardFocusChange) << "the focus is not drawn";
        QImage focused = exit->grab().toImage();

        Widget(dialog, IDC_NUMBER)->setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(exit->isDefault());
        EXPECT_FALSE(factor->isDefault());
        EXPECT_NE(exit->grab().toImage(), focused) << "the focus on Exit did not show";

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), factor);
        EXPECT_TRUE(factor->isDefault());
        EXPECT_FALSE(exit->isDefault());

        QWidget* number = Widget(dialog, IDC_NUMBER);
        Click(dialog, IDC_NUMBER);
        ASSERT_EQ(QApplication::focusWidget(), number);
        drawnAs.initFrom(number);
        EXPECT_TRUE(drawnAs.state & QStyle::State_KeyboardFocusChange) << "a click hid the focus";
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
    ASSERT_TRUE(QTest::qWaitFor([] { return RunningThreadCount() == 0; }, 60000));
    EXPECT_STREQ(g_factorText, "3");
    QTest::qWait(50);
}

// A screen reader's client may ask a read-only field for any range.
TEST(Dialog, ReadOnlyFieldsCutAnyTextRangeToTheText)
{
    RunDialog([](HWND dialog) {
        SetWindowTextA(GetDlgItem(dialog, IDC_STATUS), "Ready");
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(Widget(dialog, IDC_STATUS))->textInterface();
        ASSERT_NE(text, nullptr);
        const std::tuple<int, int, const char*> cases[] = {
            {INT_MIN, INT_MAX, "Ready"},
            {2, INT_MAX, "ady"},
            {INT_MIN, 1, "R"},
            {4, 2, ""},
            {10, 20, ""},
            {INT_MAX, INT_MIN, ""},
        };
        for (const auto& [start, end, expected] : cases)
            EXPECT_EQ(text->text(start, end).toStdString(), expected) << start << ", " << end;
    });
}

// A client on the accessibility bus may pass any offset or range to any
// field: nothing overflows, nothing is padded out to a far offset, and a
// read-only field takes no edit at all.
TEST(Dialog, NoFieldCanBeOverrunOrEditedAgainstItsKind)
{
    RunDialog([](HWND dialog) {
        Click(dialog, IDC_CALCULATE);  // the digits field holds its 498 digits
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_PI_DONE) == 1; }, 60000));
        for (int id : {IDC_NUMBER, IDC_FACTOR_FOUND, IDC_STATUS, IDC_MPFR_VERSION, IDC_MPIR_VERSION,
                       IDC_GMP_VERSION, IDC_PI_DIGITS, IDC_TIME}) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Widget(dialog, id));
            QAccessibleTextInterface* text = field->textInterface();
            QAccessibleEditableTextInterface* editable = field->editableTextInterface();
            ASSERT_NE(text, nullptr) << id;
            ASSERT_NE(editable, nullptr) << id;
            const QString before = text->text(INT_MIN, INT_MAX);
            EXPECT_EQ(before.toStdString(), Text(dialog, id)) << id;
            const int count = text->characterCount();
            for (int offset : {INT_MIN, -1, count, INT_MAX})
                EXPECT_TRUE(text->characterRect(offset).isEmpty()) << id << " at " << offset;
            if (count > 0) {
                EXPECT_FALSE(text->characterRect(count - 1).isEmpty()) << id;
            }
            int start = -1, end = -1;
            text->attributes(INT_MAX, &start, &end);
            EXPECT_EQ(start, 0) << id;
            EXPECT_EQ(end, count) << id;
            for (int offset : {INT_MIN, -1, count + 1, INT_MAX})
                editable->insertText(offset, "1");
            EXPECT_EQ(text->text(0, INT_MAX), before) << id << ": an insertion off the text";
            if (field->state().readOnly) {
                editable->insertText(0, "9");
                editable->deleteText(0, INT_MAX);
                editable->replaceText(INT_MIN, INT_MAX, "9");
                text->setSelection(0, INT_MIN, INT_MAX);
                EXPECT_EQ(text->text(0, INT_MAX), before) << id << " was edited";
                EXPECT_EQ(text->selectionCount(), 0) << id;
            }
        }
    });
}

// A reader moves through every field by character, word, sentence, line
// and paragraph, from any offset, the ends included: each query answers (a
// hang would be stopped by CTest's timeout) with an item inside the text,
// and the items of each kind follow one another to the end of the text.
TEST(Dialog, EveryFieldAnswersEveryBoundaryQueryAtAnyOffset)
{
    RunDialog([](HWND dialog) {
        Click(dialog, IDC_CALCULATE);  // the digits: lines that wrap
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_PI_DONE) == 1; }, 60000));
        SetWindowTextA(GetDlgItem(dialog, IDC_STATUS), "Working...");
        const QAccessible::TextBoundaryType types[] = {
            QAccessible::CharBoundary,     QAccessible::WordBoundary,
            QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
            QAccessible::LineBoundary,     QAccessible::NoBoundary};
        for (int id : {IDC_NUMBER, IDC_FACTOR_FOUND, IDC_STATUS, IDC_MPFR_VERSION, IDC_MPIR_VERSION,
                       IDC_GMP_VERSION, IDC_PI_DIGITS, IDC_TIME}) {
            QAccessibleTextInterface* text =
                QAccessible::queryAccessibleInterface(Widget(dialog, id))->textInterface();
            const int count = text->characterCount();
            for (QAccessible::TextBoundaryType type : types) {
                SCOPED_TRACE(testing::Message() << "field " << id << ", boundary " << type);
                for (int offset :
                     {INT_MIN, -1, 0, count / 2, count - 1, count, count + 1, INT_MAX}) {
                    int start = -2, end = -2;
                    QString at = text->textAtOffset(offset, type, &start, &end);
                    EXPECT_TRUE(0 <= start && start <= end && end <= count) << offset;
                    EXPECT_EQ(at, text->text(start, end)) << offset;
                    if (offset >= 0 && offset < count) {
                        EXPECT_TRUE(start <= offset && offset < end) << offset;
                    }
                    QString before = text->textBeforeOffset(offset, type, &start, &end);
                    EXPECT_TRUE(0 <= start && start <= end && end <= count) << offset;
                    EXPECT_EQ(before, text->text(start, end)) << offset;
                    QString after = text->textAfterOffset(offset, type, &start, &end);
                    EXPECT_TRUE(0 <= start && start <= end && end <= count) << offset;
                    EXPECT_EQ(after, text->text(start, end)) << offset;
                }
                // Item after item, from the start, the whole text and no more.
                int start = 0, end = 0;
                QString joined = text->textAtOffset(0, type, &start, &end);
                for (int steps = 0; end < count && steps < count; ++steps) {
                    int itemEnd = end;
                    joined += text->textAfterOffset(start, type, &start, &end);
                    ASSERT_EQ(start, itemEnd) << "a gap or an overlap";
                }
                EXPECT_EQ(joined, text->text(0, count));
            }
        }
        // A value is read whole, and the digits line by line.
        auto field = [&](int id) {
            return QAccessible::queryAccessibleInterface(Widget(dialog, id))->textInterface();
        };
        int start = 0, end = 0;
        EXPECT_EQ(field(IDC_MPFR_VERSION)->textAtOffset(0, QAccessible::WordBoundary, &start, &end),
                  QString::fromStdString(Text(dialog, IDC_MPFR_VERSION)));
        EXPECT_EQ(field(IDC_STATUS)->textAtOffset(3, QAccessible::WordBoundary, &start, &end),
                  "Working");
        QString firstLine =
            field(IDC_PI_DIGITS)->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
        EXPECT_GT(firstLine.size(), 10);
        EXPECT_LT(firstLine.size(), 498) << "the digits field's lines wrap";
    });
}

// The end of a job is told to a screen reader without the focus moving, in
// one notification: the status, the result (the digits by their field's
// name) and the time.
TEST(Dialog, TheEndOfAJobIsAnnouncedInOneNotification)
{
    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        auto announcement = [window] {
            auto* announcer = window->findChild<QWidget*>("announcer");
            QAccessibleInterface* notice =
                announcer ? QAccessible::queryAccessibleInterface(announcer) : nullptr;
            if (!notice || !announcer->isVisible())
                return std::string();
            EXPECT_EQ(notice->role(), QAccessible::Notification);
            return notice->text(QAccessible::Name).toStdString();
        };
        SetNumber(dialog, "15");
        Click(dialog, IDC_FACTOR);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !announcement().empty(); }, 20000));
        EXPECT_EQ(announcement(),
                  "Status: Ready. Factor Found: 3. Time (s): " + Text(dialog, IDC_TIME));
        Click(dialog, IDC_CALCULATE);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return announcement().find("PI^1000") != std::string::npos; }, 20000));
        EXPECT_EQ(announcement(),
                  "Status: Ready. PI^1000 (Taken from \"Many Digits\" Friendly Competition). "
                  "Time (s): " +
                      Text(dialog, IDC_TIME));
        EXPECT_EQ(window->focusWidget(), Widget(dialog, IDC_CALCULATE)) << "the focus moved";
    });
}

// The number field takes a client's edits, each range cut to the text.
TEST(Dialog, TheNumberFieldTakesEditsCutToItsText)
{
    RunDialog([](HWND dialog) {
        QAccessibleInterface* field =
            QAccessible::queryAccessibleInterface(Widget(dialog, IDC_NUMBER));
        QAccessibleEditableTextInterface* editable = field->editableTextInterface();
        QAccessibleTextInterface* text = field->textInterface();
        const std::tuple<std::function<void()>, const char*> steps[] = {
            {[&] { editable->replaceText(INT_MIN, INT_MAX, "15"); }, "15"},
            {[&] { editable->insertText(2, "0"); }, "150"},
            {[&] { editable->insertText(0, "2"); }, "2150"},
            {[&] { editable->deleteText(-5, 1); }, "150"},
            {[&] { editable->deleteText(2, INT_MAX); }, "15"},
            {[&] { field->setText(QAccessible::Value, "21"); }, "21"},
        };
        for (const auto& [step, expected] : steps) {
            step();
            EXPECT_EQ(Text(dialog, IDC_NUMBER), expected);
        }
        text->setSelection(0, -3, INT_MAX);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 2));
        // However long a client's text, the field keeps no more than it holds.
        const int room = static_cast<QLineEdit*>(Widget(dialog, IDC_NUMBER))->maxLength();
        editable->insertText(1, QString(room + 10, u'7'));
        EXPECT_EQ(text->characterCount(), room);
    });
}

// Each press through the action interface is one press, as each BM_CLICK is
// one WM_COMMAND on Windows, and the client's call returns before the press
// is handled (it may open a box).
TEST(Dialog, EachPressThroughTheActionInterfaceIsOnePress)
{
    RunDialog([](HWND dialog) {
        QAccessibleActionInterface* action =
            QAccessible::queryAccessibleInterface(Widget(dialog, IDC_CALCULATE))->actionInterface();
        ASSERT_NE(action, nullptr);
        ASSERT_EQ(action->actionNames().value(0), QAccessibleActionInterface::pressAction());
        auto calculatePresses = [] {
            int presses = 0;
            for (const auto& [message, wParam] : g_seen)
                presses += message == WM_COMMAND && LOWORD(wParam) == IDC_CALCULATE;
            return presses;
        };
        for (int i = 0; i < 5; ++i)
            action->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(calculatePresses(), 0) << "a press was handled inside the client's call";
        ASSERT_TRUE(QTest::qWaitFor([&] { return calculatePresses() >= 5; }, 20000));
        EXPECT_EQ(calculatePresses(), 5);
    });
}

// Pasting into the number field, as Wine's one-line edit takes it: the text
// before the first line break, where the cursor is.
TEST(Dialog, APasteIntoTheNumberFieldKeepsItsFirstLine)
{
    RunDialog([](HWND dialog) {
        auto* field = static_cast<QLineEdit*>(Widget(dialog, IDC_NUMBER));
        const std::tuple<const char*, int, const char*, const char*> cases[] = {
            {"", 0, "1\r\n5", "1"}, {"", 0, "15\n", "15"},    {"", 0, "\r\n15", ""},
            {"", 0, "3\r4", "3"},   {"12", 1, "3\n4", "132"}, {"12", 2, "34", "1234"},
        };
        for (const auto& [before, cursor, pasted, after] : cases) {
            field->setText(before);
            field->setCursorPosition(cursor);
            QApplication::clipboard()->setText(pasted);
            field->paste();
            EXPECT_EQ(field->text().toStdString(), after) << '"' << pasted << '"';
        }
    });
}

// An "A" call's text is code page 1252, converted as Windows does it, best
// fit included. The cases were measured under Wine 8.0 with
// WideCharToMultiByte(1252, 0, ...) and MultiByteToWideChar(1252, 0, ...).
TEST(Dialog, WindowTextIsCodePage1252WithWindowsBestFit)
{
    RunDialog([](HWND dialog) {
        auto* field = static_cast<QLineEdit*>(Widget(dialog, IDC_NUMBER));
        const std::tuple<const char16_t*, const char*> toAnsi[] = {
            {u"\uFF11\uFF15", "15"},  // full-width digits
            {u"\u20AC\u2026", "\x80\x85"}, {u"\u00E9\u00FF", "\xE9\xFF"},
            {u"\u0100\u0107", "Ac"},       {u"\u4E2D", "?"},
            {u"\U0001F600", "??"},  // one '?' per UTF-16 unit
            {u"\u0080\u0081", "?\x81"},
        };
        for (const auto& [wide, ansi] : toAnsi) {
            field->setText(QString::fromUtf16(wide));
            EXPECT_EQ(Text(dialog, IDC_NUMBER), ansi) << field->text().toStdString();
        }
        SetWindowTextA(GetDlgItem(dialog, IDC_NUMBER), "\x80\x81\x9F\xE9");
        EXPECT_EQ(field->text(), QString::fromUtf16(u"\u20AC\u0081\u0178\u00E9"));
        // A box's text and caption are "A" texts too.
        BoxSeen box;
        DismissNextBox(box);
        MessageBoxA(nullptr, "\x80 5", "\x85", MB_ICONERROR);
        EXPECT_EQ(box.text, "\u20AC 5");
        EXPECT_EQ(box.caption, "\u2026");
        // So a full-width number is factored, as under Wine.
        field->setText(QString::fromUtf16(u"\uFF11\uFF15"));
        Click(dialog, IDC_FACTOR);
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_FACTOR_DONE) == 1; }, 20000));
        EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "3");
    });
}

TEST(Dialog, MissingTemplateGivesMinusOne)
{
    EXPECT_EQ(DialogBoxParamA(nullptr, "NOSUCHDLG", nullptr, RecordingProc, 0), -1);
}

}  // namespace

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
    return result;
}
