// The accessible tree of a dialog as Windows' accessibility API presents the
// same dialog: the dialog is a dialog named by its title, a group box is a
// named grouping, the controls come in template (tab) order, and a read-only
// edit is text that cannot be edited.
#include "platform/qt/qt_private.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <utility>

namespace qtbackend {

namespace {

// A reader learns a control's group from the tree: the controls that lie
// inside a group box are the grouping's children. (On Windows the group box
// is the controls' sibling, and a reader finds it by where it lies; Orca
// names only a control's ancestors.)
GroupBox* GroupAround(const DialogWindow* dialog, const QWidget* control)
{
    for (const DialogWindow::Control& other : dialog->controls)
        if (auto* group = dynamic_cast<GroupBox*>(other.widget);
            group && group != control && group->geometry().contains(control->geometry()))
            return group;
    return nullptr;
}

// The children of the dialog (group null) or of one of its group boxes, in
// template order. A group comes where its first control comes, so that the
// tree read from the top meets the controls in tab order.
QWidgetList ChildrenIn(const DialogWindow* dialog, const GroupBox* group)
{
    QWidgetList children;
    for (const DialogWindow::Control& control : dialog->controls) {
        GroupBox* around = GroupAround(dialog, control.widget);
        QWidget* child = nullptr;
        if (group)
            child = around == group ? control.widget : nullptr;
        else if (around)
            child = around;
        else if (auto* box = dynamic_cast<GroupBox*>(control.widget);
                 !box || ChildrenIn(dialog, box).isEmpty())
            child = control.widget;
        if (child && !children.contains(child))
            children.append(child);
    }
    return children;
}

// A dialog or a group box, with its children as ChildrenIn lists them (Qt
// lists a window's children in stacking order, which the dialog keeps
// reversed, the first control on top).
class ContainerAccessible : public QAccessibleWidget {
public:
    ContainerAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role)
    {
    }

    int childCount() const override { return static_cast<int>(Children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        QWidgetList children = Children();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        auto* widget = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
        return widget ? static_cast<int>(Children().indexOf(widget)) : -1;
    }

private:
    QWidgetList Children() const
    {
        if (auto* dialog = dynamic_cast<DialogWindow*>(widget()))
            return ChildrenIn(dialog, nullptr);
        auto* dialog = dynamic_cast<DialogWindow*>(widget()->parentWidget());
        return dialog ? ChildrenIn(dialog, static_cast<GroupBox*>(widget())) : QWidgetList();
    }
};

class GroupAccessible : public ContainerAccessible {
public:
    explicit GroupAccessible(GroupBox* group) : ContainerAccessible(group, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<GroupBox*>(widget())->Title();
        return QAccessibleWidget::text(kind);
    }
};

// A control of a dialog: its parent is the group box it lies in, if any.
class ControlAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessibleInterface* parent() const override
    {
        auto* dialog = dynamic_cast<DialogWindow*>(widget()->parentWidget());
        if (!dialog)
            return QAccessibleWidget::parent();
        GroupBox* group = GroupAround(dialog, widget());
        return QAccessible::queryAccessibleInterface(group ? static_cast<QWidget*>(group)
                                                           : static_cast<QWidget*>(dialog));
    }
};

// A label (static text), named by its text, the label of the control after it.
class LabelAccessible : public ControlAccessible {
public:
    explicit LabelAccessible(QLabel* label) : ControlAccessible(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return ControlText(widget());
        return ControlAccessible::text(kind);
    }

    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto relations = ControlAccessible::relations(match);
        QWidget* buddy = static_cast<QLabel*>(widget())->buddy();
        if (buddy && (match & QAccessible::Labelled))
            relations.append({QAccessible::queryAccessibleInterface(buddy), QAccessible::Labelled});
        return relations;
    }
};

// An edit as a reader's client meets it: the number field to edit, the
// others text it can read and select from, not edit (Qt's own interfaces call
// every edit editable). A client may pass any offset or range: each is cut to
// the text, so no query overflows, allocates beyond the text or runs longer
// than the text is long.
class FieldAccessible : public ControlAccessible,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit FieldAccessible(QWidget* edit) : ControlAccessible(edit, QAccessible::EditableText) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = ReadOnly();
        state.editable = !ReadOnly();
        state.selectableText = true;
        state.multiLine = MultiLine() != nullptr;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return ControlText(widget());
        return QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (kind == QAccessible::Value)
            replaceText(0, characterCount(), text);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        // A read-only field offers no edits, so none can answer that it
        // was made.
        if (type == QAccessible::EditableTextInterface)
            return ReadOnly() ? nullptr : static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface.
    QString text(int start, int end) const override
    {
        QString all = ControlText(widget());
        qsizetype from = std::clamp<qsizetype>(start, 0, all.size());
        qsizetype to = std::clamp<qsizetype>(end, from, all.size());
        return all.mid(from, to - from);
    }
    int characterCount() const override { return Length(); }
    int cursorPosition() const override
    {
        if (auto* line = EditableLine())
            return line->cursorPosition();
        if (auto* multiLine = MultiLine())
            return multiLine->textCursor().position();
        return 0;
    }
    void setCursorPosition(int position) override
    {
        if (auto* line = EditableLine())
            line->setCursorPosition(ClampToText(position));
    }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        auto* line = EditableLine();
        if (index != 0 || !line || !line->hasSelectedText())
            return;
        *start = line->selectionStart();
        *end = *start + static_cast<int>(line->selectedText().size());
    }
    int selectionCount() const override
    {
        auto* line = EditableLine();
        return line && line->hasSelectedText() ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (auto* line = EditableLine(); line && index == 0)
            line->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        auto* line = EditableLine();
        if (!line || index != 0)
            return;
        int from = ClampToText(start);
        line->setSelection(from, std::max(ClampToText(end), from) - from);
    }
    // Qt's bridge asks for every offset of a range in turn: one beyond the
    // text costs nothing.
    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= Length())
            return {};
        if (auto* multiLine = MultiLine()) {
            QTextCursor at(multiLine->document());
            at.setPosition(offset);
            QRect left = multiLine->cursorRect(at);
            at.setPosition(offset + 1);
            QRect right = multiLine->cursorRect(at);
            if (right.top() != left.top())  // the character ends its line
                right = left.translated(multiLine->fontMetrics().averageCharWidth(), 0);
            QRect rect(left.topLeft(), QPoint(right.left(), left.bottom()));
            return rect.translated(multiLine->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        auto* line = static_cast<QLineEdit*>(widget());
        // The cursor's rectangle places the text, however far it is scrolled.
        QRect cursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QFontMetrics metrics = line->fontMetrics();
        QString all = line->text();
        int textLeft = cursor.left() - metrics.horizontalAdvance(all.left(line->cursorPosition()));
        QRect rect(textLeft + metrics.horizontalAdvance(all.left(offset)), cursor.top(),
                   metrics.horizontalAdvance(all.at(offset)), cursor.height());
        return rect.translated(line->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        if (auto* multiLine = MultiLine())
            return multiLine->cursorForPosition(multiLine->viewport()->mapFromGlobal(point))
                .position();
        auto* line = static_cast<QLineEdit*>(widget());
        return line->cursorPositionAt(line->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    // No character has attributes of its own: one run covers the text.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = Length();
        return {};
    }

    // A reader's moves by character, word, sentence and line. Each item is
    // found by walking the text from the offset, so no query runs longer than
    // the text is long (Qt's own walk never ends at the last offset). At the
    // end of the text the last item is the one there, but for a character.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override
    {
        std::tie(*start, *end) = ItemAt(ClampToText(offset), type);
        return text(*start, *end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override
    {
        int itemStart = ItemAt(ClampToText(offset), type).first;
        if (itemStart == 0) {
            *start = *end = 0;
            return {};
        }
        return textAtOffset(itemStart - 1, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override
    {
        int itemEnd = ItemAt(ClampToText(offset), type).second;
        if (itemEnd >= Length()) {
            *start = *end = Length();
            return {};
        }
        return textAtOffset(itemEnd, type, start, end);
    }

    // The editable text interface: the number field alone; a read-only
    // field refuses every edit.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override
    {
        if (offset >= 0 && offset <= Length())
            replaceText(offset, offset, text);
    }
    void replaceText(int start, int end, const QString& text) override
    {
        auto* line = EditableLine();
        if (!line)
            return;
        QString all = line->text();
        int from = static_cast<int>(CharacterStart(all, ClampToText(start)));
        int to = std::max(static_cast<int>(CharacterStart(all, ClampToText(end))), from);
        if (from == to && text.isEmpty())
            return;
        // Never more than the field can hold, however long the client's text.
        qsizetype room = std::max<qsizetype>(line->maxLength() - (all.size() - (to - from)), 0);
        line->setText(all.replace(from, to - from, text.left(CharacterStart(text, room))));
    }

private:
    QPlainTextEdit* MultiLine() const { return qobject_cast<QPlainTextEdit*>(widget()); }
    bool ReadOnly() const
    {
        if (auto* multiLine = MultiLine())
            return multiLine->isReadOnly();
        return static_cast<QLineEdit*>(widget())->isReadOnly();
    }
    QLineEdit* EditableLine() const
    {
        auto* line = qobject_cast<QLineEdit*>(widget());
        return line && !line->isReadOnly() ? line : nullptr;
    }
    int Length() const
    {
        if (auto* multiLine = MultiLine())
            return multiLine->document()->characterCount() - 1;  // less its closing separator
        return static_cast<int>(static_cast<QLineEdit*>(widget())->text().size());
    }
    int ClampToText(int offset) const { return std::clamp(offset, 0, Length()); }

    // The item of that kind around offset (0 to the length), as [start, end).
    std::pair<int, int> ItemAt(int offset, QAccessible::TextBoundaryType type) const
    {
        const int length = Length();
        if (type == QAccessible::CharBoundary) {
            QString all = ControlText(widget());
            int end = std::min(offset + 1, length);
            if (end < length && all[end - 1].isHighSurrogate() && all[end].isLowSurrogate())
                ++end;
            return {offset, end};
        }
        if (length == 0 || type == QAccessible::NoBoundary)
            return {0, length};
        int at = std::min(offset, length - 1);
        if (type == QAccessible::WordBoundary)
            return Between(QTextBoundaryFinder::Word, at);
        if (type == QAccessible::SentenceBoundary)
            return Between(QTextBoundaryFinder::Sentence, at);
        auto* multiLine = MultiLine();
        if (!multiLine)
            return {0, length};  // a one-line edit is one line and one paragraph
        QTextBlock block = multiLine->document()->findBlock(at);
        int blockStart = block.position();
        QTextLine line = block.layout()->lineForTextPosition(at - blockStart);
        if (type == QAccessible::LineBoundary && line.isValid())
            return {blockStart + line.textStart(),
                    std::min(blockStart + line.textStart() + line.textLength(), length)};
        return {blockStart, std::min(blockStart + block.length() - 1, length)};
    }

    std::pair<int, int> Between(QTextBoundaryFinder::BoundaryType type, int at) const
    {
        QTextBoundaryFinder finder(type, ControlText(widget()));
        finder.setPosition(at);
        int start = finder.isAtBoundary() ? at : static_cast<int>(finder.toPreviousBoundary());
        finder.setPosition(at + 1);
        int end = finder.isAtBoundary() ? at + 1 : static_cast<int>(finder.toNextBoundary());
        return {std::max(start, 0), end < 0 ? Length() : end};
    }
};

// A push button: each press through the action interface is one press, as
// each BM_CLICK is one WM_COMMAND on Windows. Qt's own interface animates the
// click, and merges presses that come within 100 ms into one. The press is
// queued, so that a client's call returns even while the press opens a box.
class PushButtonAccessible : public ControlAccessible {
public:
    explicit PushButtonAccessible(QPushButton* button)
        : ControlAccessible(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = WithoutMnemonic(Button()->text());
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = Button()->isDown();
        state.defaultButton = Button()->isDefault();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction())
            return QAccessibleWidget::doAction(action);
        if (Button()->isEnabled())
            QMetaObject::invokeMethod(Button(), &QAbstractButton::click, Qt::QueuedConnection);
    }

private:
    QPushButton* Button() const { return static_cast<QPushButton*>(widget()); }

    // "&Exit" reads "Exit"; "&&" is an ampersand.
    static QString WithoutMnemonic(const QString& text)
    {
        QString plain;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'&' && i + 1 < text.size())
                ++i;
            plain += text[i];
        }
        return plain;
    }
};

// What a screen reader is told without the focus moving: an empty widget
// that nobody sees, one for each announcement. A reader speaks a
// notification as it shows (Orca: "notification" and its name), and may come
// to it after the next one has shown: each keeps its own words.
class Announcer : public QWidget {
public:
    Announcer(QWidget* dialog, const QString& text) : QWidget(dialog)
    {
        setObjectName(QStringLiteral("announcer"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 1, 1);
        setAccessibleName(text);
        show();
    }
};

// The latest announcements stay for a reader that is behind; older ones go.
constexpr qsizetype kAnnouncementsKept = 4;

// The job-end notifications of every dialog, oldest first.
QWidgetList Announcers()
{
    QWidgetList announcers;
    for (QWidget* window : QApplication::topLevelWidgets())
        announcers +=
            window->findChildren<QWidget*>(QStringLiteral("announcer"), Qt::FindDirectChildrenOnly);
    return announcers;
}

// A notification is the application's, as a desktop's notifications are,
// not the dialog's: a reader then says it without the dialog around it
// (Orca names the dialog that holds an object it was not on).
class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(Announcer* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    {
    }

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(qApp);
    }
};

// The application's children: its windows, as Qt lists them, then the
// notifications.
class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + static_cast<int>(Announcers().size());
    }

    QAccessibleInterface* child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        QWidgetList announcers = Announcers();
        return index - windows < announcers.size()
                   ? QAccessible::queryAccessibleInterface(announcers[index - windows])
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        auto* widget = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
        qsizetype announcer = widget ? Announcers().indexOf(widget) : -1;
        return announcer < 0 ? QAccessibleApplication::indexOfChild(child)
                             : QAccessibleApplication::childCount() + static_cast<int>(announcer);
    }
};

// Asked before Qt's own factory, by the name of each class of the object
// from the most derived up; ours have no meta-object of their own.
QAccessibleInterface* DialogAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QApplication") && object == qApp)
        return new ApplicationAccessible;
    if (className == QLatin1String("QWidget")) {
        if (auto* dialog = dynamic_cast<DialogWindow*>(object))
            return new ContainerAccessible(dialog, QAccessible::Dialog);
        if (auto* group = dynamic_cast<GroupBox*>(object))
            return new GroupAccessible(group);
        if (auto* announcer = dynamic_cast<Announcer*>(object))
            return new AnnouncerAccessible(announcer);
    }
    if (className == QLatin1String("QLineEdit") || className == QLatin1String("QPlainTextEdit"))
        return new FieldAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("QPushButton"))
        return new PushButtonAccessible(static_cast<QPushButton*>(object));
    if (className == QLatin1String("QLabel"))
        return new LabelAccessible(static_cast<QLabel*>(object));
    return nullptr;
}

// Windows moves a caret only in the window with the focus, so a field that
// the program sets while the focus is elsewhere tells a reader of no caret.
// Qt's edits tell every move, and a reader that comes to such a move after
// the focus has reached that field takes the field as found, silently, and
// then says nothing of the focus (Orca, behind on a job's start).
QAccessible::UpdateHandler g_toTheBridge = nullptr;

void TellNoCaretOutsideTheFocus(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::TextCaretMoved) {
        auto* widget = qobject_cast<QWidget*>(event->object());
        if (widget && !widget->hasFocus())
            return;
    }
    // Qt hands an event on to its bridge only where no handler is installed.
    QAccessible::installUpdateHandler(g_toTheBridge);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(TellNoCaretOutsideTheFocus);
}

}  // namespace

qsizetype CharacterStart(const QString& text, qsizetype offset)
{
    if (offset > 0 && offset < text.size() && text[offset - 1].isHighSurrogate() &&
        text[offset].isLowSurrogate())
        return offset - 1;
    return offset;
}

void InstallDialogAccessibility()
{
    QAccessible::installFactory(DialogAccessibleFactory);
    // Once only: a second application of the process finds ours installed.
    if (QAccessible::UpdateHandler before =
            QAccessible::installUpdateHandler(TellNoCaretOutsideTheFocus);
        before != TellNoCaretOutsideTheFocus)
        g_toTheBridge = before;
}

// Qt's bridge writes its replies from a thread of its own. A bus delivers a
// connection's messages in order: once the bus has answered a ping, a press
// of Exit has had its reply.
void DeliverTheReadersReplies()
{
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return;
    constexpr int kLongestWaitMs = 1000;  // a bus that hangs does not hold the end up
    bus.call(QDBusMessage::createMethodCall(
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
             QDBus::Block, kLongestWaitMs);
}

}  // namespace qtbackend

namespace {

// The parts to announce at the next turn of the event loop, as one
// announcement: a job's end sets several fields in one go. A field told again
// before then is the next job's end, which gets an announcement of its own.
QStringList g_liveParts;
QList<QPointer<QWidget>> g_liveFields;

// A field is said by its name and its text; a many-line field (the digits)
// by its name alone, as the place where the result is.
QString LivePart(QWidget* field)
{
    QString name = field->accessibleName();
    if (qobject_cast<QPlainTextEdit*>(field))
        return name;
    return name.isEmpty() ? qtbackend::ControlText(field)
                          : name + u' ' + qtbackend::ControlText(field);
}

void AnnounceTheLiveParts(QPointer<QWidget> dialog)
{
    QString text = g_liveParts.join(QStringLiteral(". "));
    g_liveParts.clear();
    g_liveFields.clear();
    if (!dialog || text.isEmpty())
        return;
    QList<QWidget*> earlier =
        dialog->findChildren<QWidget*>(QStringLiteral("announcer"), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i + qtbackend::kAnnouncementsKept <= earlier.size(); ++i)
        delete earlier[i];
    new qtbackend::Announcer(dialog, text);
}

}  // namespace

void WINAPI NotifyWinEvent(DWORD event, HWND window, LONG, LONG)
{
    if (event != EVENT_OBJECT_LIVEREGIONCHANGED || qtbackend::RefuseOffGuiThread("NotifyWinEvent"))
        return;
    QWidget* field = qtbackend::WidgetFor(window);
    if (!field)
        return;
    QPointer<QWidget> dialog(field->window());
    if (g_liveFields.contains(field))
        AnnounceTheLiveParts(dialog);
    if (g_liveParts.isEmpty())
        QTimer::singleShot(0, [dialog] { AnnounceTheLiveParts(dialog); });
    g_liveParts.append(LivePart(field));
    g_liveFields.append(field);
}
