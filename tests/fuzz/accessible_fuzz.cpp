// libFuzzer target: a client on the accessibility bus calling the running
// dialog as any client may, through the real bridge and everything behind
// it: any object, any of its interfaces, any method, with any argument types
// and values. The fuzzer runs inside the dialog's modal loop; each call goes
// out on a connection of its own and is answered on the dialog's thread.
//
// An input is one call, in lines: the object ("name|role"), the interface,
// the method, the argument types (a D-Bus signature of single types), then
// one value per argument. A line that names nothing the object has picks by
// its hash, so that a mutated input still makes some call.
//
// Oracles: every call is answered, by a reply or an error; the program
// survives it (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer's
// time-out for a call that never ends); a call that succeeds did what it
// says, where that can be told (an insertion into the number, a value set).
// Qt itself is not instrumented: where it reads past a call's arguments, the
// last of these is what shows it.
//
// Runs under an X display and a D-Bus session with an accessibility bus
// (run_accessible_fuzz.sh makes both).
#include "platform/qt/qt_backend.h"
#include "resource.h"
#include "texts.h"
#include "ui/dialog.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*callback)(const uint8_t* data, size_t size));

namespace {

const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A call unanswered this long is a call never answered; libFuzzer's own
// time-out is longer still, for one that never returns.
constexpr int kCallGuardMs = 30000;
constexpr std::size_t kMostArguments = 255;
// A guard against a hang, not a bound on the time: a busy machine is slow to start.
constexpr qint64 kTreeGuardMs = 300000;

struct Interface {
    QString name;
    std::vector<std::pair<QString, QString>> methods;  // name, argument types
};

struct Object {
    QString path, label;  // label: "name|role"
    std::vector<Interface> interfaces;
};

// Methods of AT-SPI's interfaces that a client may call although the bridge
// does not list them, with their argument types.
const QHash<QString, std::vector<std::pair<QString, QString>>> kUnlisted{
    {kAccessible, {{"GetInterfaces", ""}, {"GetChildCount", ""}}},
    {"org.a11y.atspi.Component", {{"ScrollTo", "u"}, {"ScrollToPoint", "uii"}}},
    {"org.a11y.atspi.Text",
     {{"GetStringAtOffset", "iu"}, {"ScrollSubstringTo", "iiu"}, {"GetCaretOffset", ""}}},
    {"org.a11y.atspi.Action", {{"GetLocalizedName", "i"}, {"GetNActions", ""}}},
};

// Members by names no object lists for them, on every object: Properties'
// own beside its three, the application's property setter called as a
// method, an interface of no one's.
const std::vector<Interface> kUnlistedAnywhere{
    {kProperties, {{"GetAny", ""}, {"Get", ""}, {"Set", "s"}}},
    {"org.a11y.atspi.Application", {{"SetId", ""}, {"GetId", ""}}},
    {"org.mpdemo.NoSuchInterface", {{"GetChildAtIndex", ""}, {"GetText", "ii"}}},
};

HWND g_dialog = nullptr;
QDBusConnection g_client(QStringLiteral("unconnected"));
QString g_service;
std::vector<Object> g_objects;
QString g_numberPath;

[[noreturn]] void Fail(const QString& what)
{
    std::printf("accessible fuzz: %s\n", qPrintable(what));
    std::fflush(stdout);
    std::abort();
}

QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                  const QList<QVariant>& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(g_service, path, interface, method);
    call.setArguments(arguments);
    // Waited for through a watcher, not QDBus::BlockWithGui: that mode checks
    // for the reply and then starts listening for it, and a reply that comes
    // in between, on the bus's thread, is never heard (seen as a call that
    // hung with the reply in, under heavy load).
    QDBusPendingCallWatcher watcher(g_client.asyncCall(call, kCallGuardMs));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return watcher.reply();
}

QVariant Property(const QString& path, const QString& name)
{
    QDBusMessage reply = Call(path, kProperties, "Get", {kAccessible, name});
    return reply.arguments().isEmpty() ? QVariant()
                                       : reply.arguments()[0].value<QDBusVariant>().variant();
}

// The bridge's description of an object, as Qt sends it inside a node element.
std::vector<Interface> Describe(const QString& path)
{
    QDBusMessage reply = Call(path, "org.freedesktop.DBus.Introspectable", "Introspect");
    QXmlStreamReader xml(reply.arguments().value(0).toString());
    std::vector<Interface> interfaces;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        auto attribute = [&](const char* name) {
            return xml.attributes().value(QLatin1String(name)).toString();
        };
        if (xml.name() == QLatin1String("interface")) {
            interfaces.push_back({attribute("name"), kUnlisted.value(attribute("name"))});
        } else if (xml.name() == QLatin1String("method") && !interfaces.empty()) {
            interfaces.back().methods.push_back({attribute("name"), QString()});
        } else if (xml.name() == QLatin1String("arg") && attribute("direction") != "out" &&
                   !interfaces.empty() && !interfaces.back().methods.empty()) {
            interfaces.back().methods.back().second += attribute("type");
        }
    }
    interfaces.insert(interfaces.end(), kUnlistedAnywhere.begin(), kUnlistedAnywhere.end());
    return interfaces;
}

void Walk(const QString& path)
{
    QString label = Property(path, "Name").toString() + u'|' +
                    Call(path, kAccessible, "GetRoleName").arguments().value(0).toString();
    // Objects alike (the digits field's two scroll bars) are told apart by number.
    const QString first = label;
    for (int same = 2; std::any_of(g_objects.begin(), g_objects.end(),
                                   [&](const Object& o) { return o.label == label; });
         ++same)
        label = first + u'#' + QString::number(same);
    Object object{path, label, Describe(path)};
    g_objects.push_back(object);
    QDBusMessage children = Call(path, kAccessible, "GetChildren");
    const QDBusArgument list = children.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath child;
        list.beginStructure();
        list >> service >> child;
        list.endStructure();
        Walk(child.path());
    }
    list.endArray();
}

// A press of these starts a factor search that may never end, or ends the
// dialog; the factor job's own fuzz target covers the search.
bool PressEndsOrNeverEnds(const Object& object, const QString& interface, const QString& method)
{
    return interface == QLatin1String("org.a11y.atspi.Action") &&
           method == QLatin1String("DoAction") &&
           (object.label.startsWith("Exit|") || object.label.startsWith("Factor|"));
}

// Boxes (a refused number, say) would hold the call that raised them.
void DismissBoxes()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
    });
    timer->start(20);
}

void Prepare()
{
    QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    if (address.type() != QDBusMessage::ReplyMessage)
        Fail("no accessibility bus: " + address.errorMessage());
    g_client = QDBusConnection::connectToBus(address.arguments()[0].toString(), "fuzz-client");
    // The bridge is on its bus once it has told the registry it is there.
    QElapsedTimer waited;
    waited.start();
    while (QDBusConnection(QStringLiteral("a11y")).baseService().isEmpty() ||
           Call(kRoot, kAccessible, "GetChildren").type() != QDBusMessage::ReplyMessage) {
        if (waited.elapsed() > kTreeGuardMs)
            Fail("the dialog's accessible tree never came on the bus");
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        g_service = QDBusConnection(QStringLiteral("a11y")).baseService();
    }
    // A job's end leaves its notification in the tree.
    auto* found =
        static_cast<QLineEdit*>(qtbackend::WidgetOf(GetDlgItem(g_dialog, IDC_FACTOR_FOUND)));
    SetWindowTextA(GetDlgItem(g_dialog, IDC_NUMBER), "15");
    static_cast<QPushButton*>(qtbackend::WidgetOf(GetDlgItem(g_dialog, IDC_FACTOR)))->click();
    while (found->text().isEmpty())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Digits enough to give the digits field's scroll bar a range to set: four
    // times what the job writes. A range's extents cost the square of the
    // digits (95 ms for 2000 under ASan, 9 s for 20000, longer than
    // libFuzzer's time-out on a busy machine).
    SetWindowTextA(GetDlgItem(g_dialog, IDC_PI_DIGITS), std::string(2000, '7').c_str());
    QApplication::processEvents();
    Walk(kRoot);
    for (const Object& object : g_objects)
        if (object.label == QLatin1String("Number to factor:|text"))
            g_numberPath = object.path;
    if (g_numberPath.isEmpty())
        Fail("no number field in the tree");
    DismissBoxes();
}

// What the line names among the choices, or the one its hash picks.
template <typename T, typename Name>
const T& Pick(const std::vector<T>& choices, const std::string& line, Name name)
{
    for (const T& choice : choices)
        if (name(choice) == QString::fromStdString(line))
            return choice;
    return choices[std::hash<std::string>{}(line) % choices.size()];
}

QVariant Value(char type, const std::string& line)
{
    const char* text = line.c_str();
    switch (type) {
    case 'i':
        return static_cast<int32_t>(std::strtoll(text, nullptr, 0));
    case 'u':
        return static_cast<uint32_t>(std::strtoull(text, nullptr, 0));
    case 'n':
        return QVariant::fromValue(static_cast<int16_t>(std::strtoll(text, nullptr, 0)));
    case 'q':
        return QVariant::fromValue(static_cast<uint16_t>(std::strtoull(text, nullptr, 0)));
    case 'x':
        return static_cast<qlonglong>(std::strtoll(text, nullptr, 0));
    case 't':
        return static_cast<qulonglong>(std::strtoull(text, nullptr, 0));
    case 'd':
        return std::strtod(text, nullptr);
    case 'b':
        return !line.empty() && line != "0";
    case 's':
        return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    case 'v': {
        char* end = nullptr;
        long long number = std::strtoll(text, &end, 0);
        return QVariant::fromValue(QDBusVariant(!line.empty() && !*end
                                                    ? QVariant(static_cast<int32_t>(number))
                                                    : QVariant(line.c_str())));
    }
    default:
        return {};
    }
}

// InsertText(offset, text, length) puts the first length characters of the
// text (all of them if it has fewer) at the offset, or nothing at an offset
// off the text. A line break would end the one-line field; not judged here.
void CheckInsertion(const QString& call, const QString& before, const QList<QVariant>& arguments,
                    const QString& after)
{
    const int offset = arguments[0].toInt();
    const QString given = arguments[1].toString();
    const int length = arguments[2].toInt();
    if (given.contains(u'\r') || given.contains(u'\n'))
        return;
    QString expected = before;
    if (offset >= 0 && offset <= before.size())
        expected.insert(offset, length >= 0 && length < given.size() ? given.left(length) : given);
    if (after != expected)
        Fail(call + QStringLiteral(": inserting %1 characters of %2 at %3 made %4 characters of %5")
                        .arg(length)
                        .arg(given.size())
                        .arg(offset)
                        .arg(after.size())
                        .arg(before.size()));
}

// SetTextContents(text) that succeeded leaves the text, where it is one
// line that fits the field.
void CheckTextSet(const QString& call, const QString& path, const QString& wanted)
{
    if (wanted.contains(u'\r') || wanted.contains(u'\n') || wanted.size() > 1000)
        return;
    QDBusMessage text = Call(path, "org.a11y.atspi.Text", "GetText", {0, -1});
    if (text.arguments().value(0).toString() != wanted)
        Fail(call + ": answered that the text was set, and it was not");
}

double ValueProperty(const QString& path, const char* name)
{
    QDBusMessage reply = Call(path, kProperties, "Get", {"org.a11y.atspi.Value", name});
    return reply.arguments().value(0).value<QDBusVariant>().variant().toDouble();
}

// A value set that succeeded holds, where it is a whole one in the range.
void CheckValueSet(const QString& call, const QString& path, double wanted)
{
    if (wanted != std::floor(wanted) || wanted < ValueProperty(path, "MinimumValue") ||
        wanted > ValueProperty(path, "MaximumValue"))
        return;
    const double now = ValueProperty(path, "CurrentValue");
    if (now != wanted)
        Fail(call +
             QStringLiteral(": set %1 and answered so, but the value is %2").arg(wanted).arg(now));
}

int OneCall(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines(4);
    std::string all(reinterpret_cast<const char*>(data), size);
    all.erase(std::remove(all.begin(), all.end(), '\0'), all.end());  // no D-Bus text holds one
    std::size_t from = 0;
    for (std::size_t index = 0; from <= all.size(); ++index) {
        std::size_t end = std::min(all.find('\n', from), all.size());
        if (index < lines.size())
            lines[index] = all.substr(from, end - from);
        else
            lines.push_back(all.substr(from, end - from));
        from = end + 1;
    }
    const Object& object = Pick(g_objects, lines[0], [](const Object& o) { return o.label; });
    const Interface& interface =
        Pick(object.interfaces, lines[1], [](const Interface& i) { return i.name; });
    if (interface.methods.empty())
        return 0;
    const auto& [method, ownTypes] =
        Pick(interface.methods, lines[2], [](const auto& m) { return m.first; });
    if (PressEndsOrNeverEnds(object, interface.name, method))
        return 0;
    // A D-Bus signature holds at most 255 types; libdbus does not check what
    // it is given to send.
    const std::string types = lines[3].find_first_not_of("iunqxtdbsv") == std::string::npos
                                  ? lines[3].substr(0, kMostArguments)
                                  : ownTypes.toStdString();
    QList<QVariant> arguments;
    for (std::size_t i = 0; i < types.size(); ++i)
        arguments.append(Value(types[i], 4 + i < lines.size() ? lines[4 + i] : std::string()));

    SetWindowTextA(GetDlgItem(g_dialog, IDC_NUMBER), kDefaultNumberText);
    auto* number = static_cast<QLineEdit*>(qtbackend::WidgetOf(GetDlgItem(g_dialog, IDC_NUMBER)));
    const QString before = number->text();
    QDBusMessage reply = Call(object.path, interface.name, method, arguments);
    const QString call = object.label + ' ' + interface.name + '.' + method + '(' +
                         QString::fromStdString(types) + ')';
    if (reply.type() != QDBusMessage::ReplyMessage && reply.type() != QDBusMessage::ErrorMessage)
        Fail(call + ": no answer");
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        Fail(call + ": never answered (" + reply.errorMessage() + ')');
    if (interface.name == kProperties && method == QLatin1String("GetAll") && types == "s" &&
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") &&
        std::any_of(object.interfaces.begin(), object.interfaces.end(),
                    [&](const Interface& i) { return i.name == arguments[0].toString(); }))
        Fail(call + ": the object has the interface it says it has not");
    if (reply.type() != QDBusMessage::ReplyMessage)
        return 0;
    if (object.path == g_numberPath && method == QLatin1String("InsertText") && types == "isi")
        CheckInsertion(call, before, arguments, number->text());
    if (interface.name == QLatin1String("org.a11y.atspi.EditableText") &&
        method == QLatin1String("SetTextContents") && types == "s")
        CheckTextSet(call, object.path, arguments[0].toString());
    if (interface.name == QLatin1String("org.a11y.atspi.Value") && types == "d")
        CheckValueSet(call, object.path, arguments[0].toDouble());
    if (interface.name == kProperties && method == QLatin1String("Set") && types == "ssv" &&
        arguments[0] == QLatin1String("org.a11y.atspi.Value") &&
        arguments[1] == QLatin1String("CurrentValue"))
        CheckValueSet(call, object.path, arguments[2].value<QDBusVariant>().variant().toDouble());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    std::unique_ptr<QApplication> application = qtbackend::StartApplication();
    // libFuzzer ends the process with exit(): without the teardown of Qt
    // and the dialog, as the program itself ends.
    on_exit(
        [](int status, void*) {
            std::fflush(nullptr);
            std::_Exit(status);
        },
        nullptr);
    QTimer::singleShot(0, [&] {
        g_dialog = qtbackend::CurrentDialog();
        Prepare();
        std::exit(LLVMFuzzerRunDriver(&argc, &argv, OneCall));
    });
    DialogBoxParamA(nullptr, "MPFRDLG", nullptr, DialogProc, 0);
    Fail("the dialog ended before the fuzzer");
}
