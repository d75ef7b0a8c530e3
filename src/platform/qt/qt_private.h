// What the files of the Qt backend share: the window table, the dialog
// window, the font objects behind HFONT and the template reader.
#pragma once

#include "platform/common/handle_registry.h"
#include "platform/common/res_file.h"
#include "platform/qt/qt_backend.h"
#include "platform/win32.h"

#include <QEventLoop>
#include <QFont>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <vector>

namespace qtbackend {

class DialogWindow;

struct WindowEntry {
    QWidget* widget;
    DialogWindow* dialog;  // the dialog the window belongs to (itself for a dialog)
};

// Never destroyed: a worker may post while the process exits (as it does when
// the display goes away) and static destructors run.
extern HandleRegistry<WindowEntry>& g_windows;

// The widget behind a handle, or null for a handle that names no live window.
QWidget* WidgetFor(HWND window);

bool OnGuiThread();
// Wayland leaves a window's place to the compositor.
bool OnWayland();

// A window call made off the GUI thread would touch widgets unguarded:
// says so on stderr and returns true.
bool RefuseOffGuiThread(const char* call);

// A dialog made from a template: its controls, its result and its modal loop.
class DialogWindow : public QWidget {
public:
    explicit DialogWindow(DLGPROC dialogProc);

    struct Control {
        int id;
        HWND handle;
        QWidget* widget;
    };

    HWND handle;
    std::vector<Control> controls;
    INT_PTR result = 0;
    bool ended = false;
    QEventLoop modalLoop;

    bool centreOnScreen = false;  // DS_CENTER

    INT_PTR Send(UINT message, WPARAM wParam, LPARAM lParam);
    void CentreOnScreen();
    void SendCommand(int id, HWND control);
    void AddControl(int id, QWidget* widget);
    void UnregisterAll();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleDialogKey(QKeyEvent* key);

    DLGPROC dialogProc_;
    QSize centredFrame_;
};

// Draws a one-pixel frame inside `frame`, its top line broken over the columns
// [gapLeft, gapRight). The lines are filled, not stroked: under a fractional
// scale factor a stroke can fall across a device pixel's edge and be clipped
// away or covered by a child, while a filled logical pixel always covers a
// device pixel of its own.
void FillFrame(QPainter& painter, const QRect& frame, const QColor& colour, int gapLeft,
               int gapRight);
// The colour of the frames the program draws, which stands out from the window.
QColor FrameColour(const QPalette& palette);

// A group box (BS_GROUPBOX) drawn as Windows draws one.
class GroupBox : public QWidget {
public:
    GroupBox(const QString& title, QWidget* parent);
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title);
    // The y of the frame's top line: the middle of the title's line.
    int FrameTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

// The title bar a dialog draws itself: the window's title, a close box that
// closes the window, and a drag anywhere else that moves it.
class CaptionBar : public QWidget {
public:
    explicit CaptionBar(QWidget* dialog);
    QRect CloseBox() const;

protected:
    // Spans its window, whatever size the compositor gives it, and shows its
    // window's title as it changes.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool closePressed_ = false;
};

// Where the program draws its own title bars, a message box draws one as the
// dialog does: Qt's fallback frame would offer minimise and maximise, and a
// minimised box can be left with nothing of the program on screen.
void GiveBoxOwnCaption(QWidget* box);

// The extended dialog template of that name in the embedded resources.
bool LoadTemplate(LPCSTR name, DialogTemplate& dialog);
// Gives the window the template's caption, font and size, and creates its
// controls in template order.
void BuildDialog(DialogWindow& window, const DialogTemplate& dialog);

// The text of a control (an edit's contents, a button's or label's text, a
// group box's title), or a window's title.
QString ControlText(QWidget* widget);

// The text of an "A" call, in code page 1252 (the ANSI code page of an
// English Windows), as Unicode.
QString FromAnsi(const char* text);

// Makes the accessible tree of template dialogs read as on Windows.
void InstallDialogAccessibility();

// A cut of text at offset (UTF-16 units), moved before the character of two
// units (a surrogate pair) that it would split.
qsizetype CharacterStart(const QString& text, qsizetype offset);

// Puts a guard in front of Qt's screen reader bridge, once it is there.
void GuardTheReadersBridge();

// What an HFONT points to.
struct FontObject {
    QFont font;
};

}  // namespace qtbackend
