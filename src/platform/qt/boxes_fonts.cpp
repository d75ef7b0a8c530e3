// Message boxes, fonts and the common controls' initialisation on Qt.
#include "platform/qt/qt_private.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>

#include <algorithm>
#include <cstdio>
#include <future>
#include <mutex>
#include <set>
#include <utility>

namespace {

std::mutex g_fontsLock;
std::set<qtbackend::FontObject*> g_fonts;

// Shows a box that blocks no other window; done runs when it is dismissed.
void ShowBox(const QString& text, const QString& caption, UINT type, std::function<void()> done)
{
    auto icon = (type & MB_ICONMASK) == MB_ICONERROR ? QMessageBox::Critical : QMessageBox::NoIcon;
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    if (qtbackend::DrawsOwnCaption())
        qtbackend::GiveBoxOwnCaption(box);
    QObject::connect(box, &QMessageBox::finished, std::move(done));
    box->show();
}

}  // namespace

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (owner)
        std::fprintf(stderr, "FIXME: MessageBoxA with an owner window is shown ownerless\n");
    QString boxText = qtbackend::FromAnsi(text ? text : "");
    QString boxCaption = qtbackend::FromAnsi(caption ? caption : "Error");
    if (qtbackend::OnGuiThread()) {
        QEventLoop loop;
        ShowBox(boxText, boxCaption, type, [&loop] { loop.quit(); });
        loop.exec();
        return IDOK;
    }
    // A worker has the GUI thread show the box, and waits until it is dismissed.
    std::promise<void> dismissed;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] { ShowBox(boxText, boxCaption, type, [&dismissed] { dismissed.set_value(); }); },
        Qt::QueuedConnection);
    dismissed.get_future().wait();
    return IDOK;
}

HFONT WINAPI CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline,
                         DWORD strikeOut, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR faceName)
{
    QFont font(qtbackend::FromAnsi(faceName ? faceName : ""));
    if (height < 0) {
        font.setPixelSize(-height);  // the character height, without internal leading
    } else if (height > 0) {
        // The cell height (ascent + descent): scale from a measured reference size.
        constexpr int kReference = 100;
        font.setPixelSize(kReference);
        int cell = QFontMetrics(font).height();
        font.setPixelSize(std::max(1, (height * kReference + cell / 2) / cell));
    }
    if (weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    auto* object = new qtbackend::FontObject{font};
    std::lock_guard<std::mutex> guard(g_fontsLock);
    g_fonts.insert(object);
    return reinterpret_cast<HFONT>(object);
}

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    auto* font = static_cast<qtbackend::FontObject*>(object);
    std::lock_guard<std::mutex> guard(g_fontsLock);
    if (!g_fonts.erase(font))
        return FALSE;
    delete font;
    return TRUE;
}

// Qt's widgets need no class registration.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX*)
{
    return TRUE;
}
