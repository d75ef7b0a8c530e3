// The dialog manager on Qt Widgets: the dialog window, its modal loop, the
// keys and clicks it turns into messages, and posted notices. The dialog
// comes from the template in the embedded resources.
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_private.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <memory>
#include <utility>

namespace qtbackend {

HandleRegistry<WindowEntry>& g_windows = *new HandleRegistry<WindowEntry>;

QWidget* WidgetFor(HWND window)
{
    auto entry = g_windows.Find(window);
    return entry ? entry->widget : nullptr;
}

bool OnGuiThread()
{
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith("wayland");
}

bool RefuseOffGuiThread(const char* call)
{
    if (OnGuiThread())
        return false;
    std::fprintf(stderr, "FIXME: %s called off the GUI thread; ignored\n", call);
    return true;
}

namespace {

DialogWindow* g_currentDialog = nullptr;

class NoticeEvent : public QEvent {
public:
    static inline const Type kType = static_cast<Type>(QEvent::registerEventType());
    NoticeEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(kType), message(message), wParam(wParam), lParam(lParam)
    {
    }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

void SetFirstTabStopFocus(DialogWindow& window)
{
    for (const auto& control : window.controls)
        if (control.widget->focusPolicy() & Qt::TabFocus) {
            control.widget->setFocus(Qt::OtherFocusReason);
            return;
        }
}

}  // namespace

DialogWindow::DialogWindow(DLGPROC dialogProc)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      dialogProc_(dialogProc)
{
    handle = g_windows.Add({this, this});
}

// The whole frame, title bar included, centred on the work area. Until the
// window manager has framed the window, its frame is the window itself.
void DialogWindow::CentreOnScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    move(area.x() + (area.width() - frame.width()) / 2,
         area.y() + (area.height() - frame.height()) / 2);
    centredFrame_ = frame.size();
}

INT_PTR DialogWindow::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    return dialogProc_(handle, message, wParam, lParam);
}

void DialogWindow::SendCommand(int id, HWND control)
{
    Send(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void DialogWindow::AddControl(int id, QWidget* widget)
{
    HWND control = g_windows.Add({widget, this});
    controls.push_back({id, control, widget});
    widget->installEventFilter(this);
    if (auto* button = qobject_cast<QPushButton*>(widget))
        QObject::connect(button, &QPushButton::clicked,
                         [this, id, control] { SendCommand(id, control); });
}

void DialogWindow::UnregisterAll()
{
    for (const Control& control : controls)
        g_windows.Remove(control.handle);
    g_windows.Remove(handle);
}

bool DialogWindow::event(QEvent* event)
{
    if (event->type() == NoticeEvent::kType) {
        auto* notice = static_cast<NoticeEvent*>(event);
        Send(notice->message, notice->wParam, notice->lParam);
        return true;
    }
    if (event->type() == QEvent::KeyPress && HandleDialogKey(static_cast<QKeyEvent*>(event)))
        return true;
    // An active dialog with no control focused gives the focus to its first
    // tab stop, as the dialog manager does on activation.
    if (event->type() == QEvent::WindowActivate && (!focusWidget() || focusWidget() == this))
        SetFirstTabStopFocus(*this);
    // Centred by its window's size before it was shown; again once the window
    // manager's frame is known.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && centreOnScreen &&
        frameGeometry().size() != centredFrame_)
        CentreOnScreen();
    return QWidget::event(event);
}

// The window's edge, where it has no frame but its own title bar.
void DialogWindow::paintEvent(QPaintEvent*)
{
    if (!CaptionOf(this))
        return;
    QPainter painter(this);
    FillFrame(painter, rect(), palette().color(QPalette::Dark), 0, 0);
}

// The close box, the window menu's Close and Alt+F4 through the window manager.
void DialogWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Send(WM_CLOSE, 0, 0);
}

// Keys reach the dialog before the control that has focus, as in the dialog
// manager's own message loop.
bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleDialogKey(static_cast<QKeyEvent*>(event)))
        return true;
    // The focus is drawn however it came, not only once a key has moved it
    // (Qt forgets that on any other focus change, just before this event).
    if (event->type() == QEvent::FocusIn)
        setAttribute(Qt::WA_KeyboardFocusChange);
    // A push button with the focus is the default one and is drawn as one;
    // the template names no default button to fall back on.
    if (auto* button = qobject_cast<QPushButton*>(watched);
        button && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        button->setDefault(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

bool DialogWindow::HandleDialogKey(QKeyEvent* key)
{
    if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::AltModifier) {
        Send(WM_CLOSE, 0, 0);
        return true;
    }
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (key->key() == Qt::Key_Escape) {
        // A multi-line edit takes Escape itself and asks its dialog to close.
        if (qobject_cast<QPlainTextEdit*>(focusWidget()))
            PostMessageA(handle, WM_CLOSE, 0, 0);
        else
            SendCommand(IDCANCEL, nullptr);
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // A focused push button takes Enter; with no default button, anything else is IDOK.
        for (const Control& control : controls)
            if (control.widget == focusWidget() && qobject_cast<QPushButton*>(control.widget)) {
                SendCommand(control.id, control.handle);
                return true;
            }
        SendCommand(IDOK, nullptr);
        return true;
    }
    return false;
}

QWidget* WidgetOf(HWND window)
{
    return WidgetFor(window);
}

QWidget* CaptionOf(HWND dialog)
{
    auto entry = g_windows.Find(dialog);
    return entry && entry->widget == entry->dialog ? CaptionOf(entry->dialog) : nullptr;
}

HWND CurrentDialog()
{
    return g_currentDialog ? g_currentDialog->handle : nullptr;
}

bool DialogEnded(HWND dialog)
{
    auto entry = g_windows.Find(dialog);
    return !entry || entry->dialog->ended;
}

}  // namespace qtbackend

using qtbackend::DialogWindow;
using qtbackend::g_windows;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND, DLGPROC dialogProc,
                               LPARAM initParam)
{
    DialogTemplate dialog;
    if (!qtbackend::OnGuiThread() || !qtbackend::LoadTemplate(templateName, dialog))
        return -1;
    auto window = std::make_unique<DialogWindow>(dialogProc);
    qtbackend::BuildDialog(*window, dialog);
    DialogWindow* outerDialog = std::exchange(qtbackend::g_currentDialog, window.get());

    HWND firstControl = window->controls.empty() ? nullptr : window->controls.front().handle;
    if (window->Send(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), initParam))
        qtbackend::SetFirstTabStopFocus(*window);
    else
        window->setFocus(Qt::OtherFocusReason);  // no control gets the focus
    if (!window->ended) {
        // Wayland lets no client place its window.
        if ((dialog.style & DS_CENTER) && !qtbackend::OnWayland()) {
            window->centreOnScreen = true;
            window->CentreOnScreen();
        }
        window->show();
        window->activateWindow();  // a shown dialog is the active window, as on Windows
        window->modalLoop.exec();
    }
    window->hide();
    window->Send(WM_DESTROY, 0, 0);
    window->UnregisterAll();
    qtbackend::g_currentDialog = outerDialog;
    return window->result;  // the window goes with the notices still queued for it
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    if (qtbackend::RefuseOffGuiThread("EndDialog"))
        return FALSE;
    auto entry = g_windows.Find(dialog);
    if (!entry || entry->widget != entry->dialog)
        return FALSE;
    entry->dialog->result = result;
    entry->dialog->ended = true;
    // Gone from the screen at once, even while a box's loop runs inside the
    // dialog's; the modal loop ends when control comes back to it.
    entry->dialog->hide();
    entry->dialog->modalLoop.exit();
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int controlId)
{
    auto entry = g_windows.Find(dialog);
    if (!entry || entry->widget != entry->dialog)
        return nullptr;
    for (const auto& control : entry->dialog->controls)
        if (control.id == controlId)
            return control.handle;
    return nullptr;
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The table stays locked while posting, so the window cannot be deleted
    // in between; Qt discards the event if the window goes before it is delivered.
    return g_windows.WithWindow(window, [&](const qtbackend::WindowEntry& entry) {
        QCoreApplication::postEvent(entry.widget,
                                    new qtbackend::NoticeEvent(message, wParam, lParam));
    });
}
