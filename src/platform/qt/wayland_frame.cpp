// Who draws a window's title bar under Wayland, where the protocol leaves it
// to the client unless the compositor offers to draw it. The desktop's own
// frame is the one its other windows wear: the compositor's where it offers
// one (KWin), else Qt's decoration for that desktop where it is installed
// (Adwaita in GNOME), and the program's own caption only where there is
// neither (weston, or GNOME with a Qt that has no Adwaita decoration).
#include "platform/qt/qt_private.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <wayland-client.h>

#include <cstring>

namespace qtbackend {

namespace {

// What the program asks of the compositor, by the globals it lists: the
// compositor draws the frame of a client that asks it to through
// xdg-decoration (and Qt asks whenever it is there); weston's desktop shell
// maximises a window or makes it full screen by its keys whatever size the
// window asks for, and ends a client whose window then keeps another size.
struct Compositor {
    bool drawsFrames = false;
    bool forcesItsSizes = false;
};

void NoteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    auto* compositor = static_cast<Compositor*>(data);
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        compositor->drawsFrames = true;
    if (std::strcmp(interface, "weston_desktop_shell") == 0)
        compositor->forcesItsSizes = true;
}

void IgnoreRemovedGlobal(void*, wl_registry*, uint32_t)
{
}

// Asked on a connection of its own, to the display that Qt took: Qt's
// connection is read by Qt's own thread.
Compositor AskTheCompositor()
{
    Compositor compositor;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return compositor;
    static const wl_registry_listener listener = {NoteGlobal, IgnoreRemovedGlobal};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &compositor);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return compositor;
}

const Compositor& TheCompositor()
{
    static const Compositor compositor = OnWayland() ? AskTheCompositor() : Compositor();
    return compositor;
}

// The decoration of Qt's that GNOME's own windows look like.
constexpr const char* kGnomesDecoration = "adwaita";

bool OnGnome()
{
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    return desktops.split(u':').contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

bool QtHasDecoration(const char* name)
{
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (QFileInfo::exists(folder + "/wayland-decoration-client/lib" + name + ".so"))
            return true;
    return false;
}

// A decoration the user named is theirs to have. In GNOME, Qt's Adwaita one is
// named here, where it is installed, so that Qt draws the frame chosen here
// whatever rule its version follows.
bool QtDrawsTheDesktopsFrame()
{
    if (!qEnvironmentVariableIsEmpty("QT_WAYLAND_DISABLE_WINDOWDECORATION"))
        return false;
    if (!qEnvironmentVariableIsEmpty("QT_WAYLAND_DECORATION"))
        return true;
    if (!OnGnome() || !QtHasDecoration(kGnomesDecoration))
        return false;
    qputenv("QT_WAYLAND_DECORATION", kGnomesDecoration);
    return true;
}

}  // namespace

bool DrawsOwnCaption()
{
    static const bool own =
        OnWayland() && !TheCompositor().drawsFrames && !QtDrawsTheDesktopsFrame();
    return own;
}

bool CompositorForcesItsSizes()
{
    return TheCompositor().forcesItsSizes;
}

}  // namespace qtbackend
