// Start-up of a dialog program: from the moment it is started until its
// window first paints on the X display, for mpdemo and for a bare Qt dialog
// of the same twenty widgets, one after the other so that both meet the same
// machine. Usage: startup_bench RUNS PROGRAM... (each PROGRAM one argument)
// Needs DISPLAY; prints each program's median and the ratio of the first two.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTimeLimit = std::chrono::seconds(30);

// A top-level window that is already on screen when we first see it may have
// had its first Expose before we asked for them: it has painted.
bool AlreadyViewable(xcb_connection_t* x, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

// The next X event, or null once the deadline has passed.
xcb_generic_event_t* NextEvent(xcb_connection_t* x, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(x))
            return event;
        if (xcb_connection_has_error(x))
            return nullptr;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watch{xcb_get_file_descriptor(x), POLLIN, 0};
        poll(&watch, 1, static_cast<int>(std::max<long long>(1, left.count())));
    }
    return nullptr;
}

// The program's first paint, seen as the first Expose of one of its top-level
// windows: we watch every new top-level window for exposure. Fails the
// benchmark if nothing paints within the time limit.
double SecondsToFirstPaint(xcb_connection_t* x, xcb_window_t root, const char* program)
{
    uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(x);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t child;
    auto start = Clock::now();
    if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program);
        std::exit(1);
    }
    double seconds = -1;
    while (seconds < 0) {
        xcb_generic_event_t* event = NextEvent(x, start + kTimeLimit);
        if (!event)
            break;
        switch (event->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
            auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
            xcb_change_window_attributes(x, created->window, XCB_CW_EVENT_MASK, &mask);
            if (AlreadyViewable(x, created->window))
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        case XCB_EXPOSE:
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        std::free(event);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (seconds < 0) {
        std::fprintf(stderr, "startup_bench: %s did not paint within %lld s\n", program,
                     static_cast<long long>(kTimeLimit.count()));
        std::exit(1);
    }
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "Usage: startup_bench RUNS PROGRAM...\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "startup_bench: cannot open the display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    std::vector<std::vector<double>> times(argc - 2);
    for (int run = 0; run < runs; ++run)
        for (int p = 2; p < argc; ++p)
            times[p - 2].push_back(SecondsToFirstPaint(x, root, argv[p]));
    for (int p = 2; p < argc; ++p)
        std::printf("%-40s median %.1f ms over %d runs\n", argv[p], Median(times[p - 2]) * 1e3,
                    runs);
    if (argc >= 4)
        std::printf("ratio %s / %s: %.3f\n", argv[2], argv[3], Median(times[0]) / Median(times[1]));
    xcb_disconnect(x);
    return 0;
}
