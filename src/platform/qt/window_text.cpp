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
#include <iterator>

// Reads and writes the text of the widgets behind window handles, and sets their font. Each
// exported call turns its handle into a widget through WidgetFor and does nothing to any widget
// when called off the GUI thread. Text goes out through ControlText and then ToCp1252, and comes
// in through FromAnsi, so byte strings stay at the edge and widgets hold Unicode. Both reading
// calls share WindowText, so the length one reports matches what the other copies into a large
// enough buffer.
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

// An "A" call's text is in code page 1252, the ANSI code page of an English
// Windows. Its conversion from Unicode takes a best fit where it has one
// (a full-width digit is a digit), else '?', one per UTF-16 unit.
struct CharacterByte {
    char16_t character;
    unsigned char byte;
};
#include "platform/qt/cp1252_table.inc"

// ASCII skips the search, and the table is asked before the 0xA0 to 0xFF range maps to itself. The
// binary search needs the table sorted by ascending character; an entry out of order could be
// missed.
char ToCp1252(char16_t character)
{
    if (character < 0x80)
        return static_cast<char>(character);
    const CharacterByte* found = std::lower_bound(
        std::begin(kCp1252FromUnicode), std::end(kCp1252FromUnicode), character,
        [](const CharacterByte& entry, char16_t wanted) { return entry.character < wanted; });
    // The search stops at the first entry not below the character, which may be another character
    // or the end, so both are ruled out before the byte is used.
    if (found != std::end(kCp1252FromUnicode) && found->character == character)
        return static_cast<char>(found->byte);
    if (character >= 0xA0 && character <= 0xFF)
        return static_cast<char>(character);
    return '?';
}

}  // namespace

QString qtbackend::FromAnsi(const char* text)
{
    QString wide;
    for (; *text; ++text) {
        // Where char is signed, a byte such as 0x85 would be negative and fail the range test
        // below.
        auto byte = static_cast<unsigned char>(*text);
        // Only 0x80 to 0x9F need the table: 0x85 reads index 5, while 0xE9 becomes U+00E9
        // directly.
        wide += byte >= 0x80 && byte <= 0x9F ? QChar(kCp1252HighBytes[byte - 0x80]) : QChar(byte);
    }
    return wide;
}

namespace {

QByteArray WindowText(QWidget* widget)
{
    QString text = qtbackend::ControlText(widget);
    // The array has its full size from the start because transform overwrites bytes and does not
    // append.
    QByteArray bytes(text.size(), '\0');
    std::transform(text.cbegin(), text.cend(), bytes.begin(),
                   [](QChar unit) { return ToCp1252(unit.unicode()); });
    return bytes;
}

}  // namespace

using qtbackend::RefuseOffGuiThread;
using qtbackend::WidgetFor;

// A null text clears the widget. The casts follow those in ControlText, so a widget type added to
// one must be added to the other for text to read back.
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text)
{
    if (RefuseOffGuiThread("SetWindowTextA"))
        return FALSE;
    QWidget* widget = WidgetFor(window);
    if (!widget)
        return FALSE;
    QString value = qtbackend::FromAnsi(text ? text : "");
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
    // One byte is kept for the terminator: with a bufferSize of 5, at most 4 characters are
    // copied.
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
    // A null wParam puts the application's font back.
    auto* font = reinterpret_cast<qtbackend::FontObject*>(wParam);
    widget->setFont(font ? font->font : QApplication::font());  // the widget keeps a copy
    if (lParam)
        widget->update();
    return 0;
}
