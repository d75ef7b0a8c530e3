// Widgets from a dialog template: one Qt widget per control, placed by the
// dialog-unit rule of the template's font.
#include "platform/qt/qt_private.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QValidator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qtbackend {

namespace {

constexpr int kScreenDpi = 96;  // the dpi at which dialog fonts are sized on Windows

enum : std::uint16_t { kAtomButton = 0x0080, kAtomEdit = 0x0081, kAtomStatic = 0x0082 };

// a * b / c rounded to the nearest, halves away from zero, as Windows' MulDiv.
int MulDiv(int a, int b, int c)
{
    long long product = static_cast<long long>(a) * b;
    long long half = c / 2;
    return static_cast<int>((product >= 0 ? product + half : product - half) / c);
}

// Dialog units to pixels by the Windows rule: a horizontal unit is a quarter
// of the font's average character width, a vertical one an eighth of its height.
struct DialogUnits {
    int baseX, baseY;
    int X(int units) const { return MulDiv(units, baseX, 4); }
    int Y(int units) const { return MulDiv(units, baseY, 8); }
};

DialogUnits UnitsOf(const QFont& font)
{
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {(width / 26 + 1) / 2, metrics.height()};
}

QFont TemplateFont(const DialogTemplate& dialog)
{
    QFont font(QString::fromUtf16(dialog.typeface.data(), dialog.typeface.size()));
    font.setPixelSize((dialog.pointSize * kScreenDpi + 36) / 72);
    if (dialog.weight)
        font.setWeight(static_cast<QFont::Weight>(dialog.weight));
    font.setItalic(dialog.italic != 0);
    return font;
}

QString TextOf(const ResourceName& title)
{
    return title.isNumber ? QString() : QString::fromUtf16(title.text.data(), title.text.size());
}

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

// Windows paints a read-only edit in the dialog's colour, not the input white.
void PaintReadOnlyInDialogColour(QWidget* edit)
{
    QPalette palette = edit->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
    edit->setPalette(palette);
}

// A one-line edit holds one line, as on Windows: of a text with line breaks
// (pasted, say) it keeps what comes before the first. A NUL ends a text there
// as it ends Windows' clipboard text. The new text ends at the cursor; what
// follows it was there before, and has neither.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& text, int& cursor) const override
    {
        qsizetype lineBreak = 0;
        while (lineBreak < text.size() && text[lineBreak] != u'\r' && text[lineBreak] != u'\n' &&
               text[lineBreak] != u'\0')
            ++lineBreak;
        if (lineBreak == text.size())
            return Acceptable;
        text = text.left(lineBreak) + (cursor > lineBreak ? text.mid(cursor) : QString());
        cursor = static_cast<int>(lineBreak);
        return Acceptable;
    }
};

QWidget* CreateEdit(const DialogItemTemplate& item, QWidget* parent)
{
    bool readOnly = item.style & ES_READONLY;
    if (item.style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setReadOnly(readOnly);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit->setTabChangesFocus(true);
        edit->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
        edit->setFrameShape((item.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        edit->setPlainText(TextOf(item.title));
        if (readOnly) {
            PaintReadOnlyInDialogColour(edit);
            // As on Windows, the caret moves through a read-only text: a
            // reader follows it line by line.
            edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
        return edit;
    }
    auto* edit = new QLineEdit(TextOf(item.title), parent);
    edit->setValidator(new OneLineValidator(edit));
    edit->setReadOnly(readOnly);
    // The cursor is placed now, as SetWindowTextA places it: else its first
    // placing, when the field first takes the focus, tells a screen reader
    // that the caret moved, and the reader takes that for the focus and says
    // nothing of an empty field.
    edit->setCursorPosition(0);
    edit->setFrame(item.style & WS_BORDER);
    if (readOnly)
        PaintReadOnlyInDialogColour(edit);
    return edit;
}

QWidget* CreateButton(const DialogItemTemplate& item, QWidget* parent)
{
    switch (item.style & 0x0F) {
    case BS_GROUPBOX:
        return new GroupBox(TextOf(item.title), parent);
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: {
        auto* button = new QPushButton(TextOf(item.title), parent);
        button->setAutoDefault(false);  // Enter belongs to the dialog manager
        return button;
    }
    default:
        std::fprintf(stderr, "FIXME: button style 0x%x not supported\n", item.style & 0x0F);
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
    widget->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    return widget;
}

// Windows names an edit that has no label before it by the group box it lies in.
void NameByEnclosingGroup(const DialogWindow& window, QWidget* edit)
{
    for (const auto& control : window.controls)
        if (auto* group = dynamic_cast<GroupBox*>(control.widget);
            group && group->geometry().contains(edit->geometry())) {
            edit->setAccessibleName(group->Title());
            return;
        }
}

// The dialog asks for one size, as its template's frame does on Windows;
// where the compositor would end it for keeping that size against its own,
// it asks for that size as the least, and takes what it is given.
void KeepTheSize(DialogWindow& window, QSize size)
{
    if (CompositorForcesItsSizes()) {
        window.setMinimumSize(size);
        window.resize(size);
    } else {
        window.setFixedSize(size);
    }
}

// Gives the dialog its own title bar above the client area, and returns the
// bar's height.
int AddOwnCaption(DialogWindow& window, QSize client)
{
    // Without the title hints, which make Qt keep its own frame.
    window.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window.resize(client);
    return (new CaptionBar(&window))->height();
}

}  // namespace

void FillFrame(QPainter& painter, const QRect& frame, const QColor& colour, int gapLeft,
               int gapRight)
{
    int top = frame.top();
    painter.fillRect(QRect(frame.left(), top, gapLeft - frame.left(), 1), colour);
    painter.fillRect(QRect(gapRight, top, frame.right() + 1 - gapRight, 1), colour);
    painter.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), colour);
    painter.fillRect(QRect(frame.left(), top, 1, frame.height()), colour);
    painter.fillRect(QRect(frame.right(), top, 1, frame.height()), colour);
}

// Qt's own palette draws the frames in its Mid colour; GTK's, as Qt takes it
// in GNOME, makes Mid white on a near-white window, where a line would not
// show (5 levels of lightness apart, against 55 in Qt's light palette and 18
// in a dark one). Closer to the window than kLeastFrameContrast, the frame is
// the window's colour a quarter of the way to its text's instead.
constexpr float kFrameTowardsText = 0.25f;

QColor FrameColour(const QPalette& palette)
{
    QColor window = palette.color(QPalette::Window), mid = palette.color(QPalette::Mid);
    if (std::abs(mid.lightness() - window.lightness()) >= kLeastFrameContrast)
        return mid;
    QColor text = palette.color(QPalette::WindowText);
    auto towardsText = [&](float from, float to) { return from + (to - from) * kFrameTowardsText; };
    return QColor::fromRgbF(towardsText(window.redF(), text.redF()),
                            towardsText(window.greenF(), text.greenF()),
                            towardsText(window.blueF(), text.blueF()));
}

namespace {

void FillWholeFrame(QPainter& painter, const QRect& frame, const QColor& colour)
{
    FillFrame(painter, frame, colour, frame.left(), frame.left());
}

// A style draws a field's frame only where the field has room for it around
// a line of text (Breeze draws a lower field flat, as loose text); the
// template's fields are lower than that under some styles.
bool StyleWouldFlatten(const QStyleOption* option)
{
    auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    return frame && frame->lineWidth > 0 &&
           option->rect.height() < 2 * frame->lineWidth + option->fontMetrics.height();
}

// The application's style, with plain frames (a multiline edit's) filled
// rather than stroked, in the colour of the group boxes' lines, and a frame
// kept on every field that has one.
class FrameLineStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_Frame) {
            FillWholeFrame(*painter, option->rect, FrameColour(option->palette));
        } else if (element == PE_FrameLineEdit && StyleWouldFlatten(option)) {
            painter->fillRect(option->rect, option->palette.color(QPalette::Base));
            FillWholeFrame(*painter, option->rect, FrameColour(option->palette));
        } else {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    // Some styles (Breeze) give a scroll area's frame no width, and its
    // contents then cover the line: the digits box keeps one pixel for it.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        int value = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractScrollArea*>(widget))
            return std::max(value, 1);
        return value;
    }

    // Some styles (Breeze) draw a scroll area's frame themselves, not as a
    // plain frame: the digits box keeps the plain one.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element == CE_ShapedFrame && frame && frame->frameShape == QFrame::StyledPanel)
            drawPrimitive(PE_Frame, option, painter, widget);
        else
            QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

void InstallFrameLineStyle(QStyle* style)
{
    QApplication::setStyle(
        new FrameLineStyle(style ? style : QStyleFactory::create(QApplication::style()->name())));
}

GroupBox::GroupBox(const QString& title, QWidget* parent) : QWidget(parent), title_(title)
{
    // It lies over the controls it frames and lets clicks through to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int GroupBox::FrameTop() const
{
    return QFontMetrics(font()).height() / 2 - 1;
}

void GroupBox::SetTitle(const QString& title)
{
    title_ = title;
    update();
}

// As themed Windows (and Wine) draw it: a one-pixel frame whose top line runs
// through the middle of the title, broken where the title stands 7 pixels in;
// nothing else is painted, so no control the box encloses is covered.
void GroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFontMetrics metrics(font());
    QRect frame(0, FrameTop(), width(), height() - FrameTop());
    int titleWidth = title_.isEmpty() ? 0 : metrics.horizontalAdvance(title_);
    int gapLeft = titleWidth ? 6 : 0, gapRight = titleWidth ? 8 + titleWidth : 0;
    FillFrame(painter, frame, FrameColour(palette()), gapLeft, gapRight);
    if (title_.isEmpty())
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(7, 0, titleWidth, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title_);
}

void BuildDialog(DialogWindow& window, const DialogTemplate& dialog)
{
    window.setWindowTitle(TextOf({false, 0, dialog.caption}));
    QFont font = (dialog.style & DS_SETFONT) ? TemplateFont(dialog) : QApplication::font();
    window.setFont(font);
    DialogUnits units = UnitsOf(font);
    QSize client(units.X(dialog.cx), units.Y(dialog.cy));
    // Where the client area starts.
    int top = DrawsOwnCaption() ? AddOwnCaption(window, client) : 0;
    KeepTheSize(window, client + QSize(0, top));
    QString labelBefore;  // the text of the control before, if it is a static label
    std::vector<QWidget*> unlabelledEdits;  // named once every group box exists
    for (const DialogItemTemplate& item : dialog.items) {
        QWidget* control = CreateControl(item, &window);
        // As on Windows, an edit is named by the static label right before it.
        std::uint16_t atom = ClassAtom(item.windowClass);
        if (atom == kAtomEdit && !labelBefore.isEmpty()) {
            control->setAccessibleName(labelBefore);
            // Related both ways, a reader speaks the label as the field's
            // name, and not again as loose text of the dialog.
            if (auto* label = qobject_cast<QLabel*>(window.controls.back().widget))
                label->setBuddy(control);
        } else if (atom == kAtomEdit) {
            unlabelledEdits.push_back(control);
        }
        labelBefore = atom == kAtomStatic ? TextOf(item.title).remove('&') : QString();
        control->setGeometry(units.X(item.x), top + units.Y(item.y), units.X(item.cx),
                             units.Y(item.cy));
        control->setVisible(item.style & WS_VISIBLE);
        control->lower();  // the first control in the template lies on top
        window.AddControl(static_cast<WORD>(item.id) == 0xFFFF ? -1 : item.id, control);
    }
    for (QWidget* edit : unlabelledEdits)
        NameByEnclosingGroup(window, edit);
}

}  // namespace qtbackend
