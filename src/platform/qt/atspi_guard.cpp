// A screen reader's calls reach the accessible objects through Qt's AT-SPI
// bridge, which reads a call's arguments without looking at how many came or
// of which type (too few crash it), answers members it does not list by
// reading arguments nobody sent, walks a range offset by offset up to
// whatever end a client names, pads an inserted text out to a client's length
// with whatever memory holds, and leaves one method unanswered. The guard
// stands at the bridge's object path in its place: it passes a call on only
// where the object's own description (the bridge's introspection) lists its
// interface, member and argument types, or where the member is one of the few
// the bridge answers unlisted and this file names; it cuts ranges and lengths
// to the text, answers what the bridge would not, and refuses everything
// else.
#include "platform/qt/qt_private.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <typeinfo>

namespace qtbackend {

namespace {

const QString kBridgePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// What one interface of an object offers a caller: each method's argument
// types, each property's access ("read" or "readwrite").
struct InterfaceDescription {
    QHash<QString, QString> methods;
    QHash<QString, QString> properties;
};

// The bridge describes an object as a list of interface elements, which Qt
// puts inside the node element it sends.
QHash<QString, InterfaceDescription> Describe(const QString& interfaceElements)
{
    QHash<QString, InterfaceDescription> interfaces;
    QXmlStreamReader xml(QStringLiteral("<node>") + interfaceElements + QStringLiteral("</node>"));
    InterfaceDescription* interface = nullptr;
    QString* method = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringView element = xml.name();
        auto attribute = [&](const char* name) {
            return xml.attributes().value(QLatin1String(name)).toString();
        };
        if (element == QLatin1String("interface")) {
            interface = &interfaces[attribute("name")];
            method = nullptr;
        } else if (element == QLatin1String("method") && interface) {
            method = &interface->methods[attribute("name")];
        } else if (element == QLatin1String("signal")) {
            method = nullptr;
        } else if (element == QLatin1String("arg") && method && attribute("direction") != "out") {
            *method += attribute("type");
        } else if (element == QLatin1String("property") && interface) {
            interface->properties[attribute("name")] = attribute("access");
        }
    }
    return interfaces;
}

// Why a call cannot be passed on, as a D-Bus error; empty if it can.
struct Refusal {
    QString name;
    QString text;
};

// Calls the bridge lists but cannot take: it never answers the first, and
// looks for the second's argument where a property's Set has it, past the
// end (a client sets the value as the property instead).
const QStringList kBridgeCannot{QStringLiteral("org.a11y.atspi.Text.GetBoundedRanges"),
                                QStringLiteral("org.a11y.atspi.Value.SetCurrentValue")};

// Members the bridge answers without listing them, with the argument types
// it reads: libatspi asks for an object's interfaces this way.
const QHash<QString, QString> kUnlistedTheBridgeAnswers{
    {QStringLiteral("org.a11y.atspi.Accessible.GetInterfaces"), QString()}};

Refusal NotSupported(const QString& interface, const QString& member)
{
    return {QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
            QStringLiteral("%1.%2 is not supported").arg(interface, member)};
}

Refusal RefusalOf(const QDBusMessage& call, const QHash<QString, InterfaceDescription>& object)
{
    const QString interface = call.interface();
    const QString member = call.member();
    if (interface == kProperties) {
        static const QHash<QString, QString> kPropertyCalls{
            {QStringLiteral("Get"), QStringLiteral("ss")},
            {QStringLiteral("Set"), QStringLiteral("ssv")},
            {QStringLiteral("GetAll"), QStringLiteral("s")}};
        const auto types = kPropertyCalls.find(member);
        if (types == kPropertyCalls.end())
            return {QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                    QStringLiteral("%1 has no method %2").arg(interface, member)};
        if (*types != call.signature())
            return {QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                    QStringLiteral("%1.%2 does not take (%3)")
                        .arg(interface, member, call.signature())};
        // The bridge reads a GetAll as a Get, past its one argument.
        if (member == QLatin1String("GetAll"))
            return NotSupported(interface, member);
        const QString owner = call.arguments().at(0).toString();
        if (!object.contains(owner))
            return {QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                    QStringLiteral("this object has no interface %1").arg(owner)};
        const QString property = call.arguments().at(1).toString();
        const auto access = object[owner].properties.find(property);
        if (access == object[owner].properties.end())
            return {QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                    QStringLiteral("%1 has no property %2").arg(owner, property)};
        if (member == QLatin1String("Set") && *access != QLatin1String("readwrite"))
            return {QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                    QStringLiteral("%1.%2 is read-only").arg(owner, property)};
        return {};
    }
    if (!object.contains(interface))
        return {QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                QStringLiteral("this object has no interface %1").arg(interface)};
    auto types = object[interface].methods.constFind(member);
    if (types == object[interface].methods.constEnd()) {
        types = kUnlistedTheBridgeAnswers.constFind(interface + u'.' + member);
        if (types == kUnlistedTheBridgeAnswers.constEnd())
            return {QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                    QStringLiteral("%1 lists no method %2 (%3)")
                        .arg(interface, member, call.signature())};
    }
    if (*types != call.signature())
        return {QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                QStringLiteral("%1.%2 takes (%3), not (%4)")
                    .arg(interface, member, *types, call.signature())};
    if (kBridgeCannot.contains(interface + u'.' + member))
        return NotSupported(interface, member);
    return {};
}

// The text interface of the object at that path, if it has one.
QAccessibleTextInterface* TextAt(const QString& path)
{
    bool isNumber = false;
    const auto id = path.section(u'/', -1).toUInt(&isNumber);
    QAccessibleInterface* object = isNumber ? QAccessible::accessibleInterface(id) : nullptr;
    return object ? object->textInterface() : nullptr;
}

// The characters of the object's text; 0 for an object without text.
int CharacterCount(const QString& path)
{
    QAccessibleTextInterface* text = TextAt(path);
    return text ? text->characterCount() : 0;
}

// The character (its Unicode code point) at an offset of the object's text,
// the whole of one of two UTF-16 units; 0 off the text. The bridge answers
// the first byte of its UTF-8 form instead ("\u00e9" as -61).
int CharacterAt(const QString& path, int offset)
{
    QAccessibleTextInterface* text = TextAt(path);
    const QString all = text ? text->text(0, text->characterCount()) : QString();
    if (offset < 0 || offset >= all.size())
        return 0;
    const qsizetype start = CharacterStart(all, offset);
    if (all[start].isHighSurrogate() && start + 1 < all.size() && all[start + 1].isLowSurrogate())
        return static_cast<int>(QChar::surrogateToUcs4(all[start], all[start + 1]));
    return all[start].unicode();
}

// The call's arguments with each range cut to the text, and an inserted
// text's length to the text given.
QList<QVariant> CutToTheText(const QDBusMessage& call)
{
    QList<QVariant> arguments = call.arguments();
    const QString member = call.member();
    if (call.interface() == QLatin1String("org.a11y.atspi.Text") &&
        member == QLatin1String("GetRangeExtents")) {
        const int count = CharacterCount(call.path());
        arguments[0] = std::clamp(arguments[0].toInt(), 0, count);
        // -1 is the end of the text, as for every range of the text interface.
        const int end = arguments[1].toInt();
        arguments[1] = end == -1 ? count : std::clamp(end, 0, count);
    } else if (call.interface() == QLatin1String("org.a11y.atspi.EditableText") &&
               member == QLatin1String("InsertText")) {
        const QString text = arguments[1].toString();
        const int given =
            static_cast<int>(std::min<qsizetype>(text.size(), std::numeric_limits<int>::max()));
        const int length = arguments[2].toInt();
        arguments[2] =
            length < 0 || length > given ? given : static_cast<int>(CharacterStart(text, length));
    }
    return arguments;
}

class BridgeGuard : public QDBusVirtualObject {
public:
    explicit BridgeGuard(QDBusVirtualObject* bridge) : QDBusVirtualObject(bridge), bridge_(bridge)
    {
    }

    QString introspect(const QString& path) const override { return bridge_->introspect(path); }

    // An object's description is its interfaces' (Qt's bridge writes each
    // interface's the same for every object), so a description read once is
    // kept: reading it was most of what a reader's call cost.
    const QHash<QString, InterfaceDescription>& DescriptionOf(const QString& path)
    {
        const QString elements = bridge_->introspect(path);
        auto kept = descriptions_.constFind(elements);
        if (kept == descriptions_.constEnd()) {
            if (descriptions_.size() >= kDescriptionsKept)
                descriptions_.clear();
            kept = descriptions_.insert(elements, Describe(elements));
        }
        return *kept;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString interface = message.interface();
        if (message.type() != QDBusMessage::MethodCallMessage ||
            interface == QLatin1String("org.freedesktop.DBus.Introspectable") ||
            interface == QLatin1String("org.freedesktop.DBus.Peer"))
            return bridge_->handleMessage(message, connection);
        Refusal refusal = RefusalOf(message, DescriptionOf(message.path()));
        if (!refusal.name.isEmpty())
            return connection.send(message.createErrorReply(refusal.name, refusal.text));
        if (interface == QLatin1String("org.a11y.atspi.Text") &&
            message.member() == QLatin1String("GetCharacterAtOffset"))
            return connection.send(message.createReply(
                CharacterAt(message.path(), message.arguments().at(0).toInt())));
        QDBusMessage call = message;
        call.setArguments(CutToTheText(message));
        bool handled = bridge_->handleMessage(call, connection);
        // The bridge takes the application's id and answers nothing.
        if (handled && interface == kProperties && message.member() == QLatin1String("Set") &&
            message.arguments().at(0) == QLatin1String("org.a11y.atspi.Application") &&
            message.arguments().at(1) == QLatin1String("Id"))
            connection.send(message.createReply());
        return handled;
    }

private:
    QDBusVirtualObject* bridge_;  // our parent
    // By their text: a handful of kinds of object, whatever the bridge writes.
    static constexpr qsizetype kDescriptionsKept = 64;
    QHash<QString, QHash<QString, InterfaceDescription>> descriptions_;
};

// Qt's D-Bus binds a call to the object at its path as the call comes in,
// and delivers it later as an event to that object. Calls that came in after
// the bridge took its path and before the guard took it from the bridge would
// reach the bridge unguarded: they are dropped, and Qt answers each that
// there is no such object, as before the bridge was there.
class CallsPastTheGuard : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::MetaCall &&
               std::strstr(typeid(*event).name(), "QDBusActivateObjectEvent") != nullptr;
    }
};

// libdbus stops reading a connection while the messages it has read and not
// yet freed pass 63 MiB, and starts again as they are freed; a call is freed
// on the event loop's thread, and Qt refuses to switch its reader back on
// from there ("Socket notifiers cannot be enabled or disabled from another
// thread"): one call of 63 MiB left the program deaf for good. With room for
// the largest messages D-Bus carries (128 MiB), reading never stops. libdbus
// is the library Qt's D-Bus links; without it found, the limit stays.
void ReadWhateverTheBusCarries(const QDBusConnection& bus)
{
    using SetMaxReceivedSize = void (*)(void* connection, long size);
    static const auto setMaxReceivedSize = reinterpret_cast<SetMaxReceivedSize>(
        dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
    constexpr long kRoom = 1L << 30;
    if (setMaxReceivedSize && bus.internalPointer())
        setMaxReceivedSize(bus.internalPointer(), kRoom);
}

// Qt's bridge puts its object on its connection once a reader turns
// accessibility on, after Qt has told the observers; the guard takes its
// place at the next turn of the event loop.
void GuardTheBridge()
{
    QDBusConnection bus(QStringLiteral("a11y"));  // the name Qt's bridge gives its connection
    if (!bus.isConnected())
        return;
    ReadWhateverTheBusCarries(bus);
    auto* bridge = dynamic_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kBridgePath));
    if (!bridge || dynamic_cast<BridgeGuard*>(bridge))
        return;
    bus.unregisterObject(kBridgePath);
    bus.registerVirtualObject(kBridgePath, new BridgeGuard(bridge), QDBusConnection::SubPath);
    bridge->installEventFilter(new CallsPastTheGuard(bridge));
}

class BridgeWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QTimer::singleShot(0, GuardTheBridge);
    }
};

}  // namespace

void GuardTheReadersBridge()
{
    static BridgeWatch watch;
    QAccessible::installActivationObserver(&watch);
    // Before any call that came in while the application started is delivered.
    GuardTheBridge();
}

}  // namespace qtbackend
