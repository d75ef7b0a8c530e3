// How the dialog looks on the Qt backend: its controls where Wine puts them,
// its frame lines and titles, its colours, its focus and its window's frame.
#include "dialog_harness.h"
#include "dialog_table.h"
#include "jobs/jobs.h"
#include "platform/qt/qt_backend.h"
#include "resource.h"
#include "test_data.h"
#include "time_text.h"
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include <mpfr.h>

namespace {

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
        const std::vector<ControlRow> table = ReadDialogTable(MPDEMO_DIALOG_TABLE);
        EXPECT_EQ(window->size(), QSize(table.front().width, table.front().height + top));
        // Template order is Z-order, top first; Qt lists children bottom first.
        const QObjectList& children = window->children();
        std::vector<QWidget*> controls;
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (auto* widget = qobject_cast<QWidget*>(*child);
                widget && !widget->isWindow() && widget != qtbackend::CaptionOf(dialog))
                controls.push_back(widget);
        }
        std::vector<std::string> rows = ReadDataLines("dialog_geometry_wine.txt");
        ASSERT_EQ(rows.size(), table.size() - 1) << "a control more or less than Wine measured";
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
            // The table that the drivers click and read by holds Wine's figures too.
            const ControlRow& written = table[i + 1];
            EXPECT_EQ(written.id, id) << "row " << row;
            EXPECT_EQ(QRect(written.left, written.top, written.width, written.height),
                      QRect(x, y, width, height))
                << "the dialog table's row " << row;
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

// The fields, the digits box and the group boxes; the buttons too, where a
// style draws them square to their edges.
constexpr int kFramed[] = {IDC_MPFR_VERSION, IDC_MPIR_VERSION, IDC_GMP_VERSION, IDC_NUMBER,
                           IDC_FACTOR_FOUND, IDC_PI_DIGITS,    IDC_TIME,        IDC_STATUS,
                           IDC_RHO_GROUP,    IDC_PI_GROUP};
constexpr int kButtons[] = {IDC_EXIT, IDC_FACTOR, IDC_CALCULATE};

// Each control shows each of its four lines, standing out from the window
// (lighter or darker) at every device pixel that a logical pixel of the line
// covers.
void ExpectEveryFrameLine(HWND dialog, std::vector<int> ids)
{
    QWidget* window = qtbackend::WidgetOf(dialog);
    QImage image = window->grab().toImage();
    double scale = image.devicePixelRatio();
    int background = window->palette().color(QPalette::Window).lightness();
    // Does a device pixel that the logical line at `edge` covers stand out
    // from the dialog, at `along` on the line?
    auto lineAt = [&](Qt::Orientation line, int edge, int along) {
        int at = static_cast<int>(along * scale);
        for (int pixel = static_cast<int>(edge * scale); pixel < (edge + 1) * scale; ++pixel) {
            QColor colour =
                line == Qt::Horizontal ? image.pixelColor(at, pixel) : image.pixelColor(pixel, at);
            if (std::abs(colour.lightness() - background) >= qtbackend::kLeastFrameContrast)
                return true;
        }
        return false;
    };
    for (int id : ids) {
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
}

// Under a fractional scale factor a logical pixel covers one or two device
// pixels, and a line drawn across a pixel boundary, or under a child or a
// sibling, is lost. CTest runs this at 1.25, 1.5 and 2 as well.
TEST(Dialog, EveryFrameLineIsDrawnAtTheScreensScale)
{
    RunDialog([](HWND dialog) {
        double scale = qtbackend::WidgetOf(dialog)->grab().devicePixelRatio();
        ASSERT_EQ(scale, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
        std::vector<int> ids(std::begin(kFramed), std::end(kFramed));
        ids.insert(ids.end(), std::begin(kButtons), std::end(kButtons));
        ExpectEveryFrameLine(dialog, ids);
    });
}

// As the desktop's style and palette draw them (the desktop test runs this
// under KDE's and GNOME's platform themes).
TEST(Dialog, EveryFieldAndGroupStandsOutAsTheDesktopDrawsThem)
{
    RunDialog([](HWND dialog) {
        ExpectEveryFrameLine(dialog, {std::begin(kFramed), std::end(kFramed)});
    });
}

// Breeze draws a field lower than its frame and a line of text flat, as
// loose text, and the template's fields are that low: this style does the
// same over Fusion.
class FlattensLowFields : public QProxyStyle {
public:
    FlattensLowFields() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        int frameWidth = pixelMetric(PM_DefaultFrameWidth, option, widget);
        if (element == PE_FrameLineEdit &&
            option->rect.height() < 2 * frameWidth + option->fontMetrics.height())
            return painter->fillRect(option->rect, option->palette.color(QPalette::Base));
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        return metric == PM_DefaultFrameWidth && qobject_cast<const QLineEdit*>(widget)
                   ? 6  // Breeze's
                   : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Under a style and palette as a desktop sets them, the application's until
// the end of the scope.
class StyleAndPalette {
public:
    StyleAndPalette(QStyle* style, const QPalette* palette)
        : styleName_(QApplication::style()->name()), palette_(QApplication::palette())
    {
        qtbackend::InstallFrameLineStyle(style);
        if (palette)
            QApplication::setPalette(*palette);
    }
    ~StyleAndPalette()
    {
        qtbackend::InstallFrameLineStyle(QStyleFactory::create(styleName_));
        QApplication::setPalette(palette_);
    }

private:
    QString styleName_;
    QPalette palette_;
};

// As Qt 6.8's GTK theme gives it in GNOME, measured on Debian 13: the frames'
// colour (Mid) barely off the window's, light (Adwaita) and dark
// (Adwaita:dark).
QPalette GnomesPalette(QColor window, QColor mid, QColor text)
{
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Mid, mid);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

// Outlines under every style and palette that the desktops set: Qt's plain
// style, GNOME's palette, a style that flattens low fields, light and dark.
TEST(Dialog, EveryFrameStandsOutUnderEachStyleAndPalette)
{
    const QPalette gnome = GnomesPalette({250, 249, 248}, {255, 255, 255}, {0, 0, 0});
    const QPalette gnomeDark = GnomesPalette({50, 50, 50}, {56, 56, 56}, {255, 255, 255});
    // Qt derives a whole palette from a window colour: Breeze Dark's here.
    const QPalette dark(QColor(49, 54, 59));
    const struct {
        const char* name;
        std::function<QStyle*()> style;
        const QPalette* palette;  // null: the style's own
    } rows[] = {
        {"Fusion", [] { return QStyleFactory::create("Fusion"); }, nullptr},
        {"Fusion, GNOME's palette", [] { return QStyleFactory::create("Fusion"); }, &gnome},
        {"Fusion, GNOME's dark palette", [] { return QStyleFactory::create("Fusion"); },
         &gnomeDark},
        {"Fusion, dark", [] { return QStyleFactory::create("Fusion"); }, &dark},
        {"flattening low fields", [] { return new FlattensLowFields; }, nullptr},
        {"flattening low fields, dark", [] { return new FlattensLowFields; }, &dark},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StyleAndPalette setting(row.style(), row.palette);
        RunDialog([](HWND dialog) {
            ExpectEveryFrameLine(dialog, {std::begin(kFramed), std::end(kFramed)});
        });
    }
}

// Breeze itself, light and dark; its buttons are rounded, inside their edges,
// as in any program. The desktop test runs it where KDE's style is installed.
TEST(Dialog, OnKdeEveryFrameStandsOutUnderBreeze)
{
    if (!QStyleFactory::keys().contains("Breeze", Qt::CaseInsensitive))
        GTEST_SKIP() << "this Qt has no Breeze style (kde-style-breeze is not installed)";
    const QPalette dark(QColor(49, 54, 59));
    for (const QPalette* palette : {static_cast<const QPalette*>(nullptr), &dark}) {
        SCOPED_TRACE(palette ? "dark" : "light");
        StyleAndPalette setting(QStyleFactory::create("Breeze"), palette);
        RunDialog([](HWND dialog) {
            ExpectEveryFrameLine(dialog, {std::begin(kFramed), std::end(kFramed)});
        });
    }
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
// build draws it on this Debian release. MPDEMO_WRITE_PICTURE=FILE writes the
// picture instead of comparing (scripts/screenshot.sh).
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
        if (!QFileInfo::exists(MPDEMO_README_PICTURE))
            GTEST_SKIP() << "no picture of this release's drawing: scripts/screenshot.sh makes "
                         << MPDEMO_README_PICTURE;
        QImage picture(MPDEMO_README_PICTURE);
        ASSERT_FALSE(picture.isNull()) << MPDEMO_README_PICTURE;
        int differ = PixelsThatDiffer(shown, picture, Widget(dialog, IDC_TIME)->geometry());
        // Kept in the build folder, never the working one, where it could be committed.
        bool kept = differ != 0 && shown.save(MPDEMO_SHOWN_PICTURE);
        EXPECT_EQ(differ, 0) << MPDEMO_README_PICTURE << " (" << picture.width() << "x"
                             << picture.height() << ") is not what this build shows ("
                             << shown.width() << "x" << shown.height()
                             << (kept ? ", kept as " MPDEMO_SHOWN_PICTURE : "")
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
        if (qtbackend::DrawsOwnCaption()) {
            // Qt's fallback frame would offer minimise and maximise: the dialog draws its own.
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

// Where the dialog draws its own title bar, its close box closes it.
TEST(Dialog, OnWaylandItsOwnCaptionClosesIt)
{
    if (!qtbackend::DrawsOwnCaption())
        GTEST_SKIP() << "the window system draws the title bar here";
    EXPECT_EQ(RunDialog([](HWND dialog) {
                  QWidget* caption = qtbackend::CaptionOf(dialog);
                  ASSERT_TRUE(QTest::qWaitForWindowExposed(caption->window(), kHangGuardMs));
                  int side = caption->height();
                  QTest::mouseClick(caption, Qt::LeftButton, {},
                                    QPoint(caption->width() - side / 2, side / 2));
              }),
              IDOK);
}

// weston maximises a window or makes it full screen whatever its size hints
// say, and ends a client whose window then keeps another size: the dialog
// takes the size it is given, keeps working, and its own size once back.
TEST(Dialog, OnWaylandTakesTheSizesACompositorForces)
{
    if (!qtbackend::CompositorForcesItsSizes())
        GTEST_SKIP() << "the compositor here keeps to a window's size hints";
    RunDialog([](HWND dialog) {
        QWidget* window = qtbackend::WidgetOf(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));
        int screenWidth = window->screen()->geometry().width();
        QSize normal = window->size();
        const std::pair<const char*, void (QWidget::*)()> states[] = {
            {"maximised", &QWidget::showMaximized}, {"full screen", &QWidget::showFullScreen}};
        for (const auto& [name, show] : states) {
            SCOPED_TRACE(name);
            (window->*show)();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return window->width() == screenWidth; }, kHangGuardMs));
            if (QWidget* caption = qtbackend::CaptionOf(dialog)) {
                EXPECT_EQ(caption->width(), screenWidth);
            }
            Click(dialog, IDC_FACTOR);
            ASSERT_TRUE(WaitForStatusReady(dialog));
            EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "5828330850547");
            window->showNormal();
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == normal; }, kHangGuardMs));
        }
    });
}

// Where the dialog draws its own title bar, a box draws one too: a close box
// only, which dismisses it; Qt's fallback frame would offer minimise too, and
// a minimised box outlives the dialog with nothing on screen.
TEST(Dialog, OnWaylandABoxWithItsOwnCaptionOffersItsCloseBoxOnly)
{
    if (!qtbackend::DrawsOwnCaption())
        GTEST_SKIP() << "the window system draws the title bar here";
    RunDialog([](HWND dialog) {
        SetNumber(dialog, std::string(128, '1'));
        bool closedByItsCaption = false;
        ++g_boxesAwaited;
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> box;
            bool shown = QTest::qWaitFor(
                [&] {
                    for (QWidget* window : QApplication::topLevelWidgets())
                        if (auto* shown = qobject_cast<QMessageBox*>(window);
                            shown && shown->isVisible())
                            box = shown;
                    return !box.isNull();
                },
                kHangGuardMs);
            if (!shown || !QTest::qWaitForWindowExposed(box, kHangGuardMs))
                return;
            EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint)
                << "Qt's frame, with minimise";
            if (QWidget* caption = qtbackend::CaptionOf(box)) {
                EXPECT_EQ(caption->width(), box->width());
                int side = caption->height();
                QTest::mouseClick(caption, Qt::LeftButton, {},
                                  QPoint(caption->width() - side / 2, side / 2));
                closedByItsCaption =
                    QTest::qWaitFor([&] { return !box || !box->isVisible(); }, kHangGuardMs);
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
        ASSERT_TRUE(QTest::qWaitFor([] { return CountSeen(WM_FACTOR_DONE) == 1; }, kHangGuardMs));
        EXPECT_EQ(Text(dialog, IDC_FACTOR_FOUND), "3");
    });
}

// Every printable byte of the code page, both ways, against Python's codec:
// the edges of each range (7F, 80, 9F, A0, FF) and the five undefined bytes.
TEST(Dialog, EveryByteOfCodePage1252ReadsAndWritesBack)
{
    RunDialog([](HWND dialog) {
        auto* field = static_cast<QLineEdit*>(Widget(dialog, IDC_NUMBER));
        for (const std::string& line : ReadDataLines("cp1252_bytes.txt")) {
            unsigned byte = 0, code = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%x %x", &byte, &code), 2) << line;
            if (byte < 0x20)
                continue;  // a control character is no text a field shows
            const char ansi[] = {static_cast<char>(byte), '\0'};
            SetWindowTextA(GetDlgItem(dialog, IDC_NUMBER), ansi);
            EXPECT_EQ(field->text(), QString(QChar(char16_t(code)))) << line;
            field->setText(QString(QChar(char16_t(code))));
            EXPECT_EQ(Text(dialog, IDC_NUMBER), std::string(ansi)) << line;
        }
    });
}

}  // namespace
