// Qt's application object as the program needs it: none of the command line
// reaches Qt, numbers keep the C locale's form, and a display that cannot be
// opened ends the program with one clear line instead of Qt's abort.
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_private.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The program takes no options, so Qt gets none (-platform, -reverse and
// -stylesheet would change what the program does); it only keeps argv[0].
int g_qtArgc = 1;
char g_programName[] = "mpdemo";
char* g_qtArgv[] = {g_programName, nullptr};

QtMessageHandler g_qtHandler = nullptr;

// Qt reports a platform it cannot start with a fatal message, then aborts.
void ExitOnPlatformFailure(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        if (g_qtHandler)
            g_qtHandler(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    std::string first = text.toStdString();
    first = first.substr(0, first.find('\n'));
    std::fprintf(stderr,
                 "mpdemo: cannot open the display (%s). mpdemo-cli runs the same jobs in a "
                 "terminal.\n",
                 first.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

namespace qtbackend {

QApplication& StartApplication()
{
    g_qtHandler = qInstallMessageHandler(ExitOnPlatformFailure);
    auto* application = new QApplication(g_qtArgc, g_qtArgv);  // lives as long as the process
    qInstallMessageHandler(g_qtHandler);
    // Qt sets the user's locale, which would print "0,325165" as the time.
    std::setlocale(LC_NUMERIC, "C");
    if (QIcon icon = ProgramIcon(); !icon.isNull())
        QApplication::setWindowIcon(icon);
    return *application;
}

}  // namespace qtbackend
