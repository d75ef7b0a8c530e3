// The accessible tree of a dialog as Windows' accessibility API presents the
// same dialog: the dialog is a dialog named by its title, a group box is a
// named grouping, the controls come in template (tab) order, and a read-only
// edit is text that cannot be edited.
#include "platform/qt/qt_private.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace qtbackend {

namespace {

// Qt lists a window's children in stacking order, which the dialog keeps
// reversed (the first control on top); a reader goes by the template.
class DialogAccessible : public QAccessibleWidget {
public:
    explicit DialogAccessible(DialogWindow* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog)
    {
    }

    int childCount() const override { return static_cast<int>(Dialog()->controls.size()); }

    QAccessibleInterface* child(int index) const override
    {
        const auto& controls = Dialog()->controls;
        if (index < 0 || index >= static_cast<int>(controls.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(controls[index].widget);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto& controls = Dialog()->controls;
        for (std::size_t i = 0; child && i < controls.size(); ++i)
            if (controls[i].widget == child->object())
                return static_cast<int>(i);
        return -1;
    }

private:
    DialogWindow* Dialog() const { return static_cast<DialogWindow*>(widget()); }
};

class GroupAccessible : public QAccessibleWidget {
public:
    explicit GroupAccessible(GroupBox* group) : QAccessibleWidget(group, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<GroupBox*>(widget())->Title();
        return QAccessibleWidget::text(kind);
    }
};

// A read-only edit: text a reader can read and select from, not edit.
// Qt's own edit interfaces call every edit editable.
class ReadOnlyTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadOnlyTextAccessible(QWidget* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        state.multiLine = qobject_cast<QPlainTextEdit*>(widget()) != nullptr;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return ControlText(widget());
        return QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface, on the whole text; nothing is selected. A client
    // may ask for any range: it is cut to the text, with nothing to overflow.
    QString text(int start, int end) const override
    {
        QString all = ControlText(widget());
        qsizetype from = std::clamp<qsizetype>(start, 0, all.size());
        qsizetype to = std::clamp<qsizetype>(end, from, all.size());
        return all.mid(from, to - from);
    }
    int characterCount() const override { return static_cast<int>(ControlText(widget()).size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }
};

bool IsReadOnlyEdit(QObject* object)
{
    if (auto* line = qobject_cast<QLineEdit*>(object))
        return line->isReadOnly();
    if (auto* multiLine = qobject_cast<QPlainTextEdit*>(object))
        return multiLine->isReadOnly();
    return false;
}

// Asked before Qt's own factory, by the name of each class of the object
// from the most derived up; ours have no meta-object of their own.
QAccessibleInterface* DialogAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QWidget")) {
        if (auto* dialog = dynamic_cast<DialogWindow*>(object))
            return new DialogAccessible(dialog);
        if (auto* group = dynamic_cast<GroupBox*>(object))
            return new GroupAccessible(group);
    }
    if ((className == QLatin1String("QLineEdit") || className == QLatin1String("QPlainTextEdit")) &&
        IsReadOnlyEdit(object))
        return new ReadOnlyTextAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void InstallDialogAccessibility()
{
    QAccessible::installFactory(DialogAccessibleFactory);
}

}  // namespace qtbackend
