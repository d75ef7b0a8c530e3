// USER32, GDI32 and COMCTL32 calls of the Win32 subset on Qt Widgets. The
// dialog comes from the template in the embedded resources; input becomes
// the messages the Windows dialog manager would send.
#include "qt_backend.h"

#include "embedded_resources.h"
#include "handle_registry.h"
#include "res_file.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace {

// Runs Win32 dialogs on Qt widgets. DialogBoxParamA loads a template, builds a DialogWindow with a
// child widget for each control, sends WM_INITDIALOG and then spins a nested event loop until
// EndDialog stops it. Callers hold handles, which g_windows maps back to widgets and their dialog.
// Clicks, dialog keys, close requests and notices posted to the dialog reach the caller's
// procedure through DialogWindow::Send. PostMessageA and MessageBoxA also serve worker threads by
// handing the work to the GUI thread, while the calls that read or change a widget's text or font
// refuse to run there.
constexpr int kScreenDpi = 96;  // the dpi at which dialog fonts are sized on Windows

enum : std::uint16_t { kAtomButton = 0x0080, kAtomEdit = 0x0081, kAtomStatic = 0x0082 };

class DialogWindow;

// For a dialog both pointers refer to the same object; EndDialog and GetDlgItem compare them to
// tell a dialog's handle from a control's.
struct WindowEntry {
    QWidget* widget;
    DialogWindow* dialog;  // the dialog the window belongs to (itself for a dialog)
};

HandleRegistry<WindowEntry> g_windows;
// The innermost running dialog, or null. DialogBoxParamA saves the outer one and puts it back, so
// nested dialogs unwind in order.
DialogWindow* g_currentDialog = nullptr;

// An HFONT is the address of one of these, and it lives until DeleteObject.
struct FontObject {
    QFont font;
};
std::mutex g_fontsLock;
// The addresses of the live fonts, guarded by g_fontsLock. DeleteObject looks a handle up here
// before it touches what the handle points to.
std::set<FontObject*> g_fonts;

// Before a QApplication exists no thread counts as the GUI thread, so the calls that check this
// fail instead of touching widgets.
bool OnGuiThread()
{
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A window call made off the GUI thread would touch widgets unguarded.
bool RefuseOffGuiThread(const char* call)
{
    if (OnGuiThread())
        return false;
    std::fprintf(stderr, "FIXME: %s called off the GUI thread; ignored\n", call);
    return true;
}

QWidget* WidgetFor(HWND window)
{
    auto entry = g_windows.Find(window);
    return entry ? entry->widget : nullptr;
}

// Carries one posted message through Qt's event queue, so that DialogWindow::event hands it to the
// dialog procedure on the GUI thread.
class NoticeEvent : public QEvent {
public:
    // Reserved from Qt once for the whole program, so the type cannot clash with another
    // registered event type.
    static inline const Type kType = static_cast<Type>(QEvent::registerEventType());
    NoticeEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(kType), message(message), wParam(wParam), lParam(lParam)
    {
    }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The top-level widget of one dialog, together with the state of its modal run. It filters the
// events of its controls and turns input into WM_COMMAND and WM_CLOSE. Input does not close it
// directly: the procedure has to call EndDialog, after which DialogBoxParamA takes the window
// down.
class DialogWindow : public QWidget {
public:
    explicit DialogWindow(DLGPROC dialogProc)
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint),
          dialogProc_(dialogProc)
    {
        // The destructor does not undo this registration, so UnregisterAll must run before the
        // window is deleted.
        handle = g_windows.Add({this, this});
    }

    HWND handle;
    struct Control {
        int id;
        HWND handle;
        QWidget* widget;
    };
    // Kept in template order, which decides the match among duplicate ids in GetDlgItem and the
    // first tab stop.
    std::vector<Control> controls;
    INT_PTR result = 0;
    bool ended = false;
    QEventLoop modalLoop;

    INT_PTR Send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return dialogProc_(handle, message, wParam, lParam);
    }

    // The id goes into the low word and the notification code into the high word, so an id of -1
    // arrives as 0xFFFF. Commands that come from Enter or Escape without a button carry a null
    // control.
    void SendCommand(int id, HWND control)
    {
        Send(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    }

    // Gives the control a handle, lists it for lookup by id and lets the dialog see its keys
    // first. Push buttons also report clicks; the lambda may hold this because the button is a
    // child of the dialog.
    void AddControl(int id, QWidget* widget)
    {
        HWND control = g_windows.Add({widget, this});
        controls.push_back({id, control, widget});
        widget->installEventFilter(this);
        if (auto* button = qobject_cast<QPushButton*>(widget))
            QObject::connect(button, &QPushButton::clicked,
                             [this, id, control] { SendCommand(id, control); });
    }

    // From here on the handles no longer resolve, so a late PostMessageA finds no window to post
    // to. It must come before the widgets are deleted.
    void UnregisterAll()
    {
        for (const Control& control : controls)
            g_windows.Remove(control.handle);
        g_windows.Remove(handle);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == NoticeEvent::kType) {
            auto* notice = static_cast<NoticeEvent*>(event);
            Send(notice->message, notice->wParam, notice->lParam);
            return true;
        }
        // Serves the keys that arrive while the dialog itself has the focus, since the filter is
        // installed only on the controls.
        if (event->type() == QEvent::KeyPress && HandleDialogKey(static_cast<QKeyEvent*>(event)))
            return true;
        return QWidget::event(event);
    }

    // The close box, the window menu's Close and Alt+F4 through the window manager.
    void closeEvent(QCloseEvent* event) override
    {
        // Refusing the event keeps Qt from hiding the window; whether the dialog ends is up to the
        // procedure's answer to WM_CLOSE.
        event->ignore();
        Send(WM_CLOSE, 0, 0);
    }

    // Keys reach the dialog before the control that has focus, as in the
    // dialog manager's own message loop.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true keeps the key from the control, so a plain Enter in a multiline edit acts
        // on the dialog and adds no line break.
        if (event->type() == QEvent::KeyPress && HandleDialogKey(static_cast<QKeyEvent*>(event)))
            return true;
        return QWidget::eventFilter(watched, event);
    }

private:
    bool HandleDialogKey(QKeyEvent* key)
    {
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::AltModifier) {
            Send(WM_CLOSE, 0, 0);
            return true;
        }
        // The keypad's Enter carries KeypadModifier and must still count as plain. Other
        // combinations, such as Shift+Enter, go on to the control. Alt+F4 has to be tested before
        // this line, which would let it pass.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (key->key() == Qt::Key_Escape) {
            // Sent whether or not the dialog has a control with this id.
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

    DLGPROC dialogProc_;
};

// Dialog units to pixels by the Windows rule: a horizontal unit is a quarter
// of the font's average character width, a vertical one an eighth of its height.
struct DialogUnits {
    int baseX, baseY;
    // Multiplying first keeps the precision: 7 units at a baseX of 6 give 42 / 4 = 10, where
    // dividing first would give 6. The fraction is dropped.
    int X(int units) const { return units * baseX / 4; }
    int Y(int units) const { return units * baseY / 8; }
};

DialogUnits UnitsOf(const QFont& font)
{
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The string has 52 letters, so width / 26 is twice the average, and adding 1 before halving
    // rounds it. A width of 338 gives 13 and then 7, for an average of 6.5.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QFont TemplateFont(const DialogTemplate& dialog)
{
    QFont font(QString::fromUtf16(dialog.typeface.data(), dialog.typeface.size()));
    // Points are 1/72 inch, and adding 36 rounds to the nearest pixel: 8 points give (768 + 36) /
    // 72 = 11.
    font.setPixelSize((dialog.pointSize * kScreenDpi + 36) / 72);
    // A weight of 0 leaves the font's default weight.
    if (dialog.weight)
        font.setWeight(static_cast<QFont::Weight>(dialog.weight));
    font.setItalic(dialog.italic != 0);
    return font;
}

QString TextOf(const ResourceName& title)
{
    // A title may be a number instead of text; such a control starts out with no text.
    return title.isNumber ? QString() : QString::fromUtf16(title.text.data(), title.text.size());
}

// A template names a class by atom or by string, and both end up as an atom here. An unknown name
// gives 0, which sends CreateControl to its fallback.
std::uint16_t ClassAtom(const ResourceName& windowClass)
{
    if (windowClass.isNumber)
        return windowClass.number;
    if (windowClass.Is("Button"))
        return kAtomButton;
    if (windowClass.Is("Edit"))
        return kAtomEdit;
    if (windowClass.Is("Static"))
        return kAtomStatic;
    return 0;
}

QWidget* CreateEdit(const DialogItemTemplate& item, QWidget* parent)
{
    bool readOnly = item.style & ES_READONLY;
    if (item.style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setReadOnly(readOnly);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab moves on to the next control instead of typing a tab character.
        edit->setTabChangesFocus(true);
        // The style alone decides: the bar is there even for a short text, or absent even for a
        // long one.
        edit->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
        edit->setFrameShape((item.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        edit->setPlainText(TextOf(item.title));
        return edit;
    }
    auto* edit = new QLineEdit(TextOf(item.title), parent);
    edit->setReadOnly(readOnly);
    edit->setFrame(item.style & WS_BORDER);
    return edit;
}

QWidget* CreateButton(const DialogItemTemplate& item, QWidget* parent)
{
    // The low four bits hold the kind of button; the mask removes other style bits, such as
    // WS_TABSTOP, which would keep the cases from matching.
    switch (item.style & 0x0F) {
    case BS_GROUPBOX: {
        auto* group = new QGroupBox(TextOf(item.title), parent);
        // A group box lies over the controls it frames and lets clicks through to them.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: {
        auto* button = new QPushButton(TextOf(item.title), parent);
        button->setAutoDefault(false);  // Enter belongs to the dialog manager
        return button;
    }
    default:
        std::fprintf(stderr, "FIXME: button style 0x%x not supported\n", item.style & 0x0F);
        // An unsupported button still becomes a widget, so the item keeps its place, id and
        // handle.
        return new QLabel(TextOf(item.title), parent);
    }
}

QWidget* CreateControl(const DialogItemTemplate& item, QWidget* parent)
{
    QWidget* widget;
    switch (ClassAtom(item.windowClass)) {
    case kAtomButton:
        widget = CreateButton(item, parent);
        break;
    case kAtomEdit:
        widget = CreateEdit(item, parent);
        break;
    case kAtomStatic: {
        auto* label = new QLabel(TextOf(item.title), parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        widget = label;
        break;
    }
    default:
        std::fprintf(stderr, "FIXME: control class \"%s\" not supported\n",
                     NarrowText(item.windowClass.text).c_str());
        widget = new QLabel(parent);
    }
    // This replaces the default policy of whichever widget was made. A control without WS_TABSTOP
    // takes the focus neither by Tab nor by click, and SetFirstTabStopFocus passes over it.
    widget->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    return widget;
}

// Takes the first dialog entry with this name. A parse error is printed and reported as false,
// like a missing name, and dialog is assigned only once parsing has succeeded.
bool LoadTemplate(LPCSTR name, DialogTemplate& dialog)
{
    try {
        for (const ResourceEntry& entry : ParseResourceFile(EmbeddedResources()))
            if (entry.type.Is(kResourceTypeDialog) && entry.name.Is(name)) {
                dialog = ParseDialogTemplate(entry.data);
                return true;
            }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Dialog template %s: %s\n", name, error.what());
    }
    return false;
}

void BuildDialog(DialogWindow& window, const DialogTemplate& dialog)
{
    window.setWindowTitle(TextOf({false, 0, dialog.caption}));
    // The same font sets the text and the dialog units, so control sizes follow the letters they
    // have to hold.
    QFont font = (dialog.style & DS_SETFONT) ? TemplateFont(dialog) : QApplication::font();
    // Set before the controls are made, which as children take over the dialog's font.
    window.setFont(font);
    DialogUnits units = UnitsOf(font);
    window.setFixedSize(units.X(dialog.cx), units.Y(dialog.cy));
    for (const DialogItemTemplate& item : dialog.items) {
        QWidget* control = CreateControl(item, &window);
        control->setGeometry(units.X(item.x), units.Y(item.y), units.X(item.cx), units.Y(item.cy));
        control->setVisible(item.style & WS_VISIBLE);
        control->lower();  // the first control in the template lies on top
        // An id whose low word is 0xFFFF is stored as -1, so GetDlgItem finds it under -1 whether
        // the template held 16 or 32 bits.
        window.AddControl(static_cast<WORD>(item.id) == 0xFFFF ? -1 : item.id, control);
    }
}

void CentreOnScreen(QWidget& window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        // Half the window's size is taken off the centre: a 300 by 200 window in an area centred
        // on (960, 540) moves to (810, 440).
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

void SetFirstTabStopFocus(DialogWindow& window)
{
    for (const auto& control : window.controls)
        if (control.widget->focusPolicy() & Qt::TabFocus) {
            control.widget->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// Shows a box that blocks no other window; done runs when it is dismissed.
void ShowBox(const QString& text, const QString& caption, UINT type, std::function<void()> done)
{
    // Of type only the error icon has an effect; the box has a single OK button whatever buttons
    // type asks for.
    auto icon = (type & MB_ICONMASK) == MB_ICONERROR ? QMessageBox::Critical : QMessageBox::NoIcon;
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok);
    // The box deletes itself once closed, so nobody has to keep the pointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QMessageBox::finished, std::move(done));
    box->show();
}

}  // namespace

namespace qtbackend {

QWidget* WidgetOf(HWND window)
{
    return WidgetFor(window);
}

HWND CurrentDialog()
{
    return g_currentDialog ? g_currentDialog->handle : nullptr;
}

bool DialogEnded(HWND dialog)
{
    auto entry = g_windows.Find(dialog);
    // A handle that no longer resolves counts as ended, so this can be asked after the dialog is
    // gone. A control's handle answers for its dialog.
    return !entry || entry->dialog->ended;
}

}  // namespace qtbackend

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND, DLGPROC dialogProc,
                               LPARAM initParam)
{
    DialogTemplate dialog;
    // Both failures return before a window exists, so the procedure receives no message at all.
    if (!OnGuiThread() || !LoadTemplate(templateName, dialog))
        return -1;
    auto* window = new DialogWindow(dialogProc);
    BuildDialog(*window, dialog);
    // Done before WM_INITDIALOG, so that CurrentDialog already names this dialog while the
    // procedure handles it.
    DialogWindow* outerDialog = std::exchange(g_currentDialog, window);

    HWND firstControl = window->controls.empty() ? nullptr : window->controls.front().handle;
    // A nonzero answer leaves the choice of focus to the dialog manager.
    if (window->Send(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), initParam))
        SetFirstTabStopFocus(*window);
    else
        window->setFocus(Qt::OtherFocusReason);  // no control gets the focus
    // EndDialog may have been called during WM_INITDIALOG. Exiting a loop that is not yet running
    // has no effect on a later exec, so without this test the dialog would open and wait for
    // another EndDialog.
    if (!window->ended) {
        if (dialog.style & DS_CENTER)
            CentreOnScreen(*window);
        window->show();
        window->modalLoop.exec();
    }
    window->hide();
    // The handles still resolve here, so the procedure can reach its controls while it cleans up.
    // They are removed next, and the result is copied out before the window is deleted.
    window->Send(WM_DESTROY, 0, 0);
    window->UnregisterAll();
    INT_PTR result = window->result;
    g_currentDialog = outerDialog;
    delete window;  // drops notices still queued for it
    return result;
}

// Records the result and stops the loop, but destroys nothing: the handler that called it runs on
// with a valid window. A control's handle is refused, and a second call before the teardown
// replaces the result.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    if (RefuseOffGuiThread("EndDialog"))
        return FALSE;
    auto entry = g_windows.Find(dialog);
    if (!entry || entry->widget != entry->dialog)
        return FALSE;
    entry->dialog->result = result;
    entry->dialog->ended = true;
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
    // No control has this id; where several share one, the first in the template was returned
    // above.
    return nullptr;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text)
{
    if (RefuseOffGuiThread("SetWindowTextA"))
        return FALSE;
    QWidget* widget = WidgetFor(window);
    if (!widget)
        return FALSE;
    // A null text clears the widget. Each byte becomes the character of the same value, so 0xE9
    // gives U+00E9.
    QString value = QString::fromLatin1(text ? text : "");
    // The casts match those in WindowText, so text set here is read back from the same property.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
        edit->setCursorPosition(0);  // a long text shows its start, as a fresh edit does
    } else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(widget))
        multiLine->setPlainText(value);
    else if (auto* button = qobject_cast<QPushButton*>(widget))
        button->setText(value);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(value);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(value);
    else
        widget->setWindowTitle(value);
    return TRUE;
}

namespace {

QByteArray WindowText(QWidget* widget)
{
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        text = edit->text();
    else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(widget))
        text = multiLine->toPlainText();
    else if (auto* button = qobject_cast<QPushButton*>(widget))
        text = button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        text = group->title();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else
        text = widget->windowTitle();
    return text.toLatin1();  // one byte per character; others become '?'
}

}  // namespace

int WINAPI GetWindowTextLengthA(HWND window)
{
    if (RefuseOffGuiThread("GetWindowTextLengthA"))
        return 0;
    QWidget* widget = WidgetFor(window);
    // The terminator is not counted, so a caller needs a buffer one byte larger than this.
    return widget ? static_cast<int>(WindowText(widget).size()) : 0;
}

int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int bufferSize)
{
    if (bufferSize <= 0 || RefuseOffGuiThread("GetWindowTextA"))
        return 0;
    QWidget* widget = WidgetFor(window);
    QByteArray text = widget ? WindowText(widget) : QByteArray();
    // Room is kept for the terminator: 10 characters and a bufferSize of 8 copy 7, put the zero at
    // index 7 and return 7. An unknown handle gives an empty string.
    int length = std::min(static_cast<int>(text.size()), bufferSize - 1);
    std::memcpy(buffer, text.constData(), length);
    buffer[length] = '\0';
    return length;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (RefuseOffGuiThread("SendMessageA"))
        return 0;
    QWidget* widget = WidgetFor(window);
    if (!widget)
        return 0;
    if (message != WM_SETFONT) {
        std::fprintf(stderr, "FIXME: SendMessageA message 0x%x not supported\n", message);
        return 0;
    }
    // wParam must be null or a font from CreateFontA that has not been deleted. Null puts the
    // application's font back.
    auto* font = reinterpret_cast<FontObject*>(wParam);
    widget->setFont(font ? font->font : QApplication::font());  // the widget keeps a copy
    if (lParam)
        widget->update();
    return 0;
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The table stays locked while posting, so the window cannot be deleted
    // in between; Qt discards the event if the window goes before it is delivered.
    return g_windows.WithWindow(window, [&](const WindowEntry& entry) {
        // Returns without waiting for the message to be handled. Qt owns the event from here and
        // deletes it after delivery.
        QCoreApplication::postEvent(entry.widget, new NoticeEvent(message, wParam, lParam));
    });
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (owner)
        std::fprintf(stderr, "FIXME: MessageBoxA with an owner window is shown ownerless\n");
    QString boxText = QString::fromLatin1(text ? text : "");
    QString boxCaption = QString::fromLatin1(caption ? caption : "Error");
    if (OnGuiThread()) {
        // The nested loop makes the call wait for the user while other windows still get their
        // events. The lambda may refer to loop because exec returns only after quit.
        QEventLoop loop;
        ShowBox(boxText, boxCaption, type, [&loop] { loop.quit(); });
        loop.exec();
        return IDOK;
    }
    // A worker has the GUI thread show the box, and waits until it is dismissed.
    std::promise<void> dismissed;
    // Queued to the application object, the lambda runs on the GUI thread. It may use this
    // function's locals by reference because the wait below keeps them alive until the box is
    // dismissed. The GUI thread must keep handling events meanwhile: if it waited for this worker,
    // neither would go on.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] { ShowBox(boxText, boxCaption, type, [&dismissed] { dismissed.set_value(); }); },
        Qt::QueuedConnection);
    dismissed.get_future().wait();
    return IDOK;
}

// The sign of height selects what it measures, and 0 keeps the font's default size. The handle
// returned stays valid until DeleteObject.
HFONT WINAPI CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline,
                         DWORD strikeOut, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR faceName)
{
    QFont font(QString::fromLatin1(faceName ? faceName : ""));
    if (height < 0) {
        font.setPixelSize(-height);  // the character height, without internal leading
    } else if (height > 0) {
        // The cell height (ascent + descent): scale from a measured reference size.
        constexpr int kReference = 100;
        font.setPixelSize(kReference);
        int cell = QFontMetrics(font).height();
        // Scales in proportion and rounds to the nearest: if 100 pixels measure a cell of 117, a
        // height of 16 gives (1600 + 58) / 117 = 14. The lower bound of 1 is there because Qt
        // rejects a pixel size of 0.
        font.setPixelSize(std::max(1, (height * kReference + cell / 2) / cell));
    }
    // A weight of 0 leaves the default; others are held to the range QFont accepts.
    if (weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    auto* object = new FontObject{font};
    std::lock_guard<std::mutex> guard(g_fontsLock);
    g_fonts.insert(object);
    return reinterpret_cast<HFONT>(object);
}

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    auto* font = static_cast<FontObject*>(object);
    std::lock_guard<std::mutex> guard(g_fontsLock);
    // The lookup compares addresses only, so null or a handle not in the set returns FALSE without
    // being dereferenced. Widgets hold their own copy of the font and are unaffected by the
    // deletion.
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
