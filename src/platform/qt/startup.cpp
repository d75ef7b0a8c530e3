// The start-up that the Windows C runtime gives a GUI program: run WinMain
// and end the process with its result.
#include "platform/posix/kernel.h"
#include "platform/qt/qt_backend.h"
#include "platform/win32.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand);

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    // Never destroyed: the process ends below without Qt's teardown.
    std::unique_ptr<QApplication> application = qtbackend::StartApplication();
    // Qt calls exit() when the display goes away. Like the program's own end
    // below, that ends the process at once: static destructors would pull
    // the window table and Qt's globals from under workers that still post.
    on_exit(
        [](int status, void*) {
            if (status != 0)
                qtbackend::SayWhyQtEndedTheProgram();
            std::fflush(nullptr);
            std::_Exit(status);
        },
        nullptr);
    std::string commandLine;  // the arguments without the program name
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    int result = WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWDEFAULT);
    qtbackend::DeliverTheReadersReplies();
    std::fflush(nullptr);
    // Factor workers may still run and post; ending here, without static
    // destructors and Qt's teardown, is how the process ends on Windows too.
    std::_Exit(result);
}
