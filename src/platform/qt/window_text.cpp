// Window text and the one message sent to controls (WM_SETFONT), on the
// widgets behind handles. Text is single-byte, as the "A" calls pass it.
#include "platform/qt/qt_private.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstring>

QString qtbackend::ControlText(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* multiLine = qobject_cast<QPlainTextEdit*>(widget))
        return multiLine->toPlainText();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    if (auto* group = dynamic_cast<qtbackend::GroupBox*>(widget))
        return group->Title();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return widget->windowTitle();
}

namespace {

QByteArray WindowText(QWidget* widget)
{
    return qtbackend::ControlText(widget).toLatin1();  // one byte per character; others become '?'
}

}  // namespace

using qtbackend::RefuseOffGuiThread;
using qtbackend::WidgetFor;

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text)
{
    if (RefuseOffGuiThread("SetWindowTextA"))
        return FALSE;
    QWidget* widget = WidgetFor(window);
    if (!widget)
        return FALSE;
    QString value = QString::fromLatin1(text ? text : "");
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
        edit->setCursorPosition(0);  // a long text shows its start, as a fresh edit does
    } else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(widget))
        multiLine->setPlainText(value);
    else if (auto* button = qobject_cast<QPushButton*>(widget))
        button->setText(value);
    else if (auto* group = dynamic_cast<qtbackend::GroupBox*>(widget))
        group->SetTitle(value);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(value);
    else
        widget->setWindowTitle(value);
    return TRUE;
}

int WINAPI GetWindowTextLengthA(HWND window)
{
    if (RefuseOffGuiThread("GetWindowTextLengthA"))
        return 0;
    QWidget* widget = WidgetFor(window);
    return widget ? static_cast<int>(WindowText(widget).size()) : 0;
}

int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int bufferSize)
{
    if (bufferSize <= 0 || RefuseOffGuiThread("GetWindowTextA"))
        return 0;
    QWidget* widget = WidgetFor(window);
    QByteArray text = widget ? WindowText(widget) : QByteArray();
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
    auto* font = reinterpret_cast<qtbackend::FontObject*>(wParam);
    widget->setFont(font ? font->font : QApplication::font());  // the widget keeps a copy
    if (lParam)
        widget->update();
    return 0;
}
