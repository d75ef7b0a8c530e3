// Qt's application object as the program needs it: none of the command line
// reaches Qt, numbers keep the C locale's form, and a display that cannot be
// opened ends the program with one clear line instead of Qt's abort.
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_private.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QString>

#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program takes no options, so Qt gets none of the user's (-reverse and
// -stylesheet would change what the program does): only argv[0]. Qt chooses
// the platform as for any Qt program: a Wayland client in a Wayland session
// (measured in GNOME and KDE: the right size and sharp at every scale, and
// placed by the desktop as an X11 client would be), else X11.
int g_qtArgc = 1;
char g_programName[] = "mpdemo";
char* g_qtArgv[] = {g_programName, nullptr};

// Qt takes its scaling from the environment as it finds it, 0 and nan too,
// and sizes and places the dialog from it: QT_SCALE_FACTOR, a factor for each
// screen in QT_SCREEN_SCALE_FACTORS ("2" or "name=2", separated by ';'), and
// QT_FONT_DPI, the size of the font that dialog units come from. A setting
// that makes no sense, not a number above 0, or that would with those before
// it grow the dialog beyond X11's 16-bit coordinates, is no setting.
constexpr double kLargestScaleFactor = 32;
constexpr double kStandardDpi = 96;
const char* const kScalingVariables[] = {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                                         "QT_FONT_DPI"};

// The largest factor that the variable asks for; 0 if it makes no sense.
double ScaleAskedBy(const char* variable)
{
    const QString value = qEnvironmentVariable(variable);
    bool isNumber = false;
    if (qstrcmp(variable, "QT_FONT_DPI") == 0) {
        int dpi = value.toInt(&isNumber);  // Qt reads a whole number
        return isNumber && dpi > 0 ? dpi / kStandardDpi : 0;
    }
    double largest = 0;
    for (const QString& screen : value.split(u';', Qt::SkipEmptyParts)) {
        double factor = screen.section(u'=', -1).toDouble(&isNumber);
        if (!isNumber || !(factor > 0 && factor <= kLargestScaleFactor))
            return 0;
        largest = std::max(largest, factor);
    }
    return largest;
}

void IgnoreSenselessScaling()
{
    double scale = 1;
    for (const char* variable : kScalingVariables) {
        if (!qEnvironmentVariableIsSet(variable))
            continue;
        double asked = ScaleAskedBy(variable);
        if (asked > 0 && scale * asked <= kLargestScaleFactor)
            scale *= asked;
        else
            qunsetenv(variable);
    }
}

// Qt cannot run without files of its own open (its event loops' wake-up
// pipes, the display and its buffers, the buses, fonts) and ends in GLib's
// trap where it gets too few; nor on a small stack, which it overflows while
// it starts. The least it opened, factored and closed with, measured on
// Debian 12 and 13 with the three standard streams open: 27 files under the
// GTK theme as a Wayland client on Debian 13 (25 on Debian 12; 20 as a plain
// Wayland client, 12 on X11), and more on a loaded machine, where the
// compositor holds more of its buffers (28 once fell short); 32 held in every
// run. A stack of 104 KiB (96 crashes). Below them the program says so in one
// line. Below about 16 KiB of stack nothing starts, /bin/true neither: the
// loader overflows it.
constexpr rlim_t kFewestOpenFiles = 32;
constexpr rlim_t kSmallestStackKiB = 104;

[[noreturn]] void EndForALimit(const char* limited, rlim_t limit, const char* unit,
                               const char* shell, rlim_t need)
{
    std::fprintf(stderr, "mpdemo: cannot run with %s of %llu%s (%s); the dialog needs %llu%s\n",
                 limited, static_cast<unsigned long long>(limit), unit, shell,
                 static_cast<unsigned long long>(need), unit);
    std::fflush(stderr);
    std::_Exit(1);
}

void RefuseLimitsTooLowToRun()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kFewestOpenFiles)
        EndForALimit("a limit of open files", limit.rlim_cur, "", "ulimit -n", kFewestOpenFiles);
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < kSmallestStackKiB * 1024)
        EndForALimit("a stack", limit.rlim_cur / 1024, " KiB", "ulimit -s", kSmallestStackKiB);
}

void SayTheDisplayCannotBeOpened(const QString& reason)
{
    std::fprintf(stderr,
                 "mpdemo: cannot open the display (%s); mpdemo-cli runs the same jobs "
                 "in a terminal.\n",
                 qPrintable(reason.section('\n', 0, 0)));
    std::fflush(stderr);
}

// The X library reads DISPLAY's screen (the number after the dot that
// follows the last colon) as an unsigned long stored in an int, and lets a
// negative one through ("-1", "4294967295"); Qt's X11 code then finds no
// screen of that number and crashes. Such a display names no screen.
bool NamesANegativeScreen(const QByteArray& display)
{
    qsizetype colon = display.lastIndexOf(':');
    qsizetype dot = colon < 0 ? -1 : display.indexOf('.', colon);
    if (dot < 0)
        return false;
    const char* screen = display.constData() + dot + 1;
    char* end = nullptr;
    unsigned long number = std::strtoul(screen, &end, 10);
    return end != screen && *end == '\0' && static_cast<int>(number) < 0;
}

// Whether Qt may take X11: QT_QPA_PLATFORM lists the platforms to try,
// separated by ';', each with its options after a ':', and Qt matches their
// names in any case. Unset, Qt chooses, and X11 may be its choice.
bool MayUseX11()
{
    const QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        return true;
    for (const QString& platform : platforms.split(u';'))
        if (platform.section(u':', 0, 0).compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RefuseADisplayThatNamesNoScreen()
{
    QByteArray display = qgetenv("DISPLAY");
    if (!MayUseX11() || !NamesANegativeScreen(display))
        return;
    SayTheDisplayCannotBeOpened(
        QStringLiteral("DISPLAY \"%1\" names no screen").arg(QString::fromLocal8Bit(display)));
    std::_Exit(1);
}

// Whether a file is the user's and no one else can write it.
bool IsTheUsersOwn(const struct stat& file)
{
    return file.st_uid == getuid() && (file.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The bus that dbus-launch started on demand for this X display, where a
// program's D-Bus library (a screen reader's) autolaunched one: dbus-launch
// keeps its address in the user's home, in a file named by the machine and
// the display's number, with the bus's process. Empty where there is none,
// or its process is gone.
QByteArray AutolaunchedBusOfTheDisplay()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const QByteArray number = colon < 0 ? QByteArray() : display.mid(colon + 1).split('.').first();
    // Where the D-Bus library reads the machine's id, in its order.
    QFile machineFile(QStringLiteral("/var/lib/dbus/machine-id"));
    if (!machineFile.exists())
        machineFile.setFileName(QStringLiteral("/etc/machine-id"));
    if (number.isEmpty() || qEnvironmentVariableIsEmpty("HOME") ||
        !machineFile.open(QIODevice::ReadOnly))
        return {};
    const QByteArray path =
        qgetenv("HOME") + "/.dbus/session-bus/" + machineFile.readAll().trimmed() + '-' + number;
    struct stat status;
    QFile file(QString::fromLocal8Bit(path));
    if (stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !IsTheUsersOwn(status) || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray address;
    pid_t pid = 0;
    for (const QByteArray& line : file.read(64 * 1024).split('\n')) {
        if (line.startsWith("DBUS_SESSION_BUS_ADDRESS="))
            address = line.mid(line.indexOf('=') + 1).replace('\'', "");
        else if (line.startsWith("DBUS_SESSION_BUS_PID="))
            pid = static_cast<pid_t>(line.mid(line.indexOf('=') + 1).toInt());
    }
    return pid > 0 && kill(pid, 0) == 0 ? address : QByteArray();
}

// Without a session bus, the D-Bus library would start one through
// dbus-launch, a program it looks up on PATH. The program starts nothing on
// the user's behalf: accessibility then has no bus, as on a desktop without
// one. A bus at $XDG_RUNTIME_DIR/bus is the user's own, and is used; so is
// one that dbus-launch started on demand for the display, where a reader
// listens. As for the D-Bus library, an empty address is none.
void StartNoSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QByteArray userBus = qgetenv("XDG_RUNTIME_DIR") + "/bus";
    struct stat bus;
    if (userBus.startsWith('/') && stat(userBus.constData(), &bus) == 0 && S_ISSOCK(bus.st_mode) &&
        bus.st_uid == getuid())
        return;
    const QByteArray autolaunched = AutolaunchedBusOfTheDisplay();
    qputenv("DBUS_SESSION_BUS_ADDRESS", autolaunched.isEmpty() ? "disabled:" : autolaunched);
}

// The program has no log: Qt's warnings go unsaid. The first one said while
// Qt starts is kept, as the likeliest reason should the start fail; later,
// the last one, as the reason should Qt end the program (a display that went
// away). Qt's own threads may speak too, hence the lock.
std::mutex g_startupMessageLock;
QString* g_firstStartupMessage = nullptr;
QString g_lastMessage;
std::atomic<bool> g_qtStarted = false;

// Qt goes on without a thread it could not start (its X11 event reader, its
// D-Bus connection, its pool) and waits for it for good: no window, or one
// that answers nothing. Such a message ends the program in one line.
const QLatin1String kQtThreadRefused("QThread::start: Thread creation error");

[[noreturn]] void EndForARefusedThread(const QString& text)
{
    std::fprintf(stderr, "mpdemo: cannot start the threads the dialog needs%s\n",
                 qPrintable(text.mid(kQtThreadRefused.size())));
    std::fflush(stderr);
    std::_Exit(1);
}

// Qt warns of a locale that is not UTF-8 (the C locale that env -i, su or
// ssh give) and goes on in UTF-8: never why it could not start.
bool IsAboutTheLocale(const QString& text)
{
    return text.startsWith(QLatin1String("Detected locale"));
}

// "DISPLAY is not set" or "... is empty"; nothing where it names something.
QString UnnamedVariable(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return QStringLiteral("%1 is not set").arg(QLatin1String(name));
    if (qEnvironmentVariableIsEmpty(name))
        return QStringLiteral("%1 is empty").arg(QLatin1String(name));
    return {};
}

// Why neither X11 nor Wayland opened, as the display variables a user sets
// say it, where Qt's own words name an empty display as "" or say nothing
// of the variable: the one Qt tried, and, where neither names a display,
// both. Qt's words for any other platform are kept.
QString WhyNoDisplayOpened(const QString& qtReason)
{
    const bool x11 = qtReason.startsWith(QLatin1String("could not connect to display"));
    const bool wayland = qtReason.startsWith(QLatin1String("Failed to create wl_display"));
    if (!x11 && !wayland)
        return qtReason;
    const QString noDisplay = UnnamedVariable("DISPLAY");
    const QString noWayland = UnnamedVariable("WAYLAND_DISPLAY");
    if (x11 && noDisplay.isEmpty())
        return QStringLiteral("no X server answers at DISPLAY \"%1\"")
            .arg(qEnvironmentVariable("DISPLAY"));
    if (wayland && noWayland.isEmpty()) {
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
        if (!name.startsWith(u'/') && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            return QStringLiteral("XDG_RUNTIME_DIR, where WAYLAND_DISPLAY \"%1\" is looked for, "
                                  "is not set")
                .arg(name);
        return QStringLiteral("no Wayland compositor answers at WAYLAND_DISPLAY \"%1\"").arg(name);
    }
    if (noDisplay.isEmpty() || noWayland.isEmpty())
        return x11 ? noDisplay : noWayland;
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return noDisplay + QStringLiteral(" and ") + noWayland;
}

// libwayland writes its own errors to standard error ("error:
// XDG_RUNTIME_DIR is invalid or not set in the environment."), a second line
// beside the program's reason.
void DropWaylandsLog(const char*, va_list)
{
}

void HandleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(kQtThreadRefused))
        EndForARefusedThread(text);
    if (type != QtFatalMsg) {
        std::lock_guard<std::mutex> guard(g_startupMessageLock);
        if (g_qtStarted)
            g_lastMessage = text;
        else if (g_firstStartupMessage->isEmpty() && !IsAboutTheLocale(text))
            *g_firstStartupMessage = text;
        return;
    }
    // Qt would abort once this returns. Later, what it cannot go on from (a
    // platform with no screen to show the dialog on, say) is said in one line.
    if (g_qtStarted) {
        std::fprintf(stderr, "mpdemo: %s\n", qPrintable(text.section('\n', 0, 0)));
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Qt cannot start its platform (no display, a stale or malformed one, no
    // compositor) and would abort: say what failed, and end.
    QString reason = text;
    {
        std::lock_guard<std::mutex> guard(g_startupMessageLock);
        if (!g_firstStartupMessage->isEmpty())
            reason = *g_firstStartupMessage;
    }
    SayTheDisplayCannotBeOpened(WhyNoDisplayOpened(reason));
    (void)context;
    std::_Exit(1);
}

}  // namespace

namespace qtbackend {

// A GTK platform theme (QT_QPA_PLATFORMTHEME=gtk3, which GTK desktops set)
// loads GTK into the program, and GTK's own accessibility bridge then takes
// the program's place on the accessibility bus: a screen reader finds an
// application with nothing in it. The dialog's bridge is Qt's; GTK's is kept
// out, as GTK's NO_AT_BRIDGE asks, unless the user set it.
void KeepGtksBridgeOut()
{
    if (!qEnvironmentVariableIsSet("NO_AT_BRIDGE"))
        qputenv("NO_AT_BRIDGE", "1");
}

std::unique_ptr<QApplication> StartApplication()
{
    QString firstMessage;
    g_firstStartupMessage = &firstMessage;
    g_qtStarted = false;
    qInstallMessageHandler(HandleQtMessage);
    wl_log_set_handler_client(DropWaylandsLog);
    RefuseLimitsTooLowToRun();
    RefuseADisplayThatNamesNoScreen();
    IgnoreSenselessScaling();
    StartNoSessionBus();
    KeepGtksBridgeOut();
    auto application = std::make_unique<QApplication>(g_qtArgc, g_qtArgv);
    {
        std::lock_guard<std::mutex> guard(g_startupMessageLock);
        g_qtStarted = true;
        g_firstStartupMessage = nullptr;
    }
    // Qt sets the user's locale, which would print "0,325165" as the time.
    std::setlocale(LC_NUMERIC, "C");
    if (QIcon icon = ProgramIcon(); !icon.isNull())
        QApplication::setWindowIcon(icon);
    InstallFrameLineStyle();
    InstallDialogAccessibility();
    GuardTheReadersBridge();
    return application;
}

void SayWhyQtEndedTheProgram()
{
    std::unique_lock<std::mutex> guard(g_startupMessageLock, std::try_to_lock);
    QString reason = guard.owns_lock() ? g_lastMessage : QString();
    if (reason.isEmpty())
        reason = QStringLiteral("the window system ended the program");
    std::fprintf(stderr, "mpdemo: %s\n", qPrintable(reason.section('\n', 0, 0)));
}

}  // namespace qtbackend
