// Copies a text known only at run time, the program's own path, into a
// buffer too small for it. Built with the program's flags, the checked copy
// of _FORTIFY_SOURCE must stop it before the copy, so before "copied".
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The checks end the program with an exception; say which, and end it
// without the debugger that Wine would start.
LONG WINAPI ReportStop(EXCEPTION_POINTERS* exception)
{
    std::printf("stopped by exception 0x%08lx\n", exception->ExceptionRecord->ExceptionCode);
    std::fflush(stdout);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int, char** argv)
{
    SetUnhandledExceptionFilter(ReportStop);
    char buffer[8];
    std::strcpy(buffer, argv[0]);
    std::printf("copied %zu bytes into 8\n", std::strlen(buffer) + 1);
    std::fflush(stdout);
    return 0;
}
