// Prints the accessible tree that a running program shows on the session's accessibility bus
// (AT-SPI), one object a line: two blanks per depth, the role, the name in quotes, the screen
// rectangle, and "hidden" for an object not showing. The end-to-end test reads a program's
// item tree through it, from outside, as assistive software would.
// Usage: a11y_tree APPLICATION-NAME   (the program runs with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTextStream>

#include <cstdio>

namespace {

// Asks the session bus for the accessibility bus's address, opens a named connection to it and
// prints one application's objects depth first. An object is known by its Ref, the service and
// path that each D-Bus call is sent to and that GetChildren returns. The helpers share no state
// but the connection, which bus() looks up by name, so main must connect before it uses any of
// them. Calls block, and the tree is read live, object by object.
struct Ref {
    QString service;
    QDBusObjectPath path;
};

// Qt registers a D-Bus type with both directions, so this writer is needed although the program
// only reads Refs. Field order must match the reader's.
QDBusArgument& operator<<(QDBusArgument& arg, const Ref& r)
{
    arg.beginStructure();
    arg << r.service << r.path;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, Ref& r)
{
    arg.beginStructure();
    arg >> r.service >> r.path;
    arg.endStructure();
    return arg;
}

} // namespace

// The macro specializes a Qt template, so it has to stand at global scope; hence the unnamed
// namespace closes above and opens again below.
Q_DECLARE_METATYPE(Ref)

namespace {

QDBusConnection bus()
{
    return QDBusConnection(QStringLiteral("a11y"));
}

QDBusMessage call(const Ref& r, const QString& iface, const QString& method,
                  const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(r.service, r.path.path(), iface, method);
    m.setArguments(args);
    return bus().call(m, QDBus::Block, 5000);
}

// The value comes wrapped in a D-Bus variant. With no reply arguments, value(0) gives an invalid
// QVariant, which callers read as empty text rather than failing.
QVariant property(const Ref& r, const QString& name)
{
    const QDBusMessage reply = call(r, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"),
                                    {QStringLiteral("org.a11y.atspi.Accessible"), name});
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QList<Ref> children(const Ref& r)
{
    const QDBusMessage reply =
        call(r, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    return qdbus_cast<QList<Ref>>(reply.arguments().value(0));
}

void walk(const Ref& r, int depth, QTextStream& out)
{
    const QString role = call(r, QStringLiteral("org.a11y.atspi.Accessible"),
                              QStringLiteral("GetRoleName"))
                             .arguments()
                             .value(0)
                             .toString();
    QString name = property(r, QStringLiteral("Name")).toString();
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The argument 0 asks for screen coordinates. It is a uint because D-Bus matches argument
    // types exactly, and an int would be sent under another signature.
    const QDBusMessage ext = call(r, QStringLiteral("org.a11y.atspi.Component"),
                                  QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
    // An error reply, as from an object without the Component interface, leaves the rectangle at
    // zeros, and the object is still printed.
    int x = 0, y = 0, w = 0, h = 0;
    if (ext.type() == QDBusMessage::ReplyMessage) {
        // Must be const: on a non-const QDBusArgument, beginStructure() picks the overload for
        // writing.
        const QDBusArgument a = ext.arguments().value(0).value<QDBusArgument>();
        a.beginStructure();
        a >> x >> y >> w >> h;
        a.endStructure();
    }
    const QDBusMessage st =
        call(r, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    // The state set arrives as 32-bit words, and bit 25 lies in the first. An empty reply counts
    // as hidden.
    const QList<uint> states = qdbus_cast<QList<uint>>(st.arguments().value(0));
    const bool showing = !states.isEmpty() && (states.first() & (1u << 25)); // SHOWING
    out << QString(depth * 2, QLatin1Char(' ')) << role << " \"" << name << "\" (" << x << ", "
        << y << ", " << w << ", " << h << ")" << (showing ? "" : " hidden") << '\n';
    for (const Ref& c : children(r))
        walk(c, depth + 1, out);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: a11y_tree APPLICATION-NAME\n");
        return 2;
    }
    // The element type goes first, since the list's D-Bus signature is built from it.
    qDBusRegisterMetaType<Ref>();
    qDBusRegisterMetaType<QList<Ref>>();
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 5000);
    if (address.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "a11y_tree: no accessibility bus\n");
        return 1;
    }
    QDBusConnection::connectToBus(address.arguments().value(0).toString(), QStringLiteral("a11y"));
    if (!bus().isConnected()) {
        std::fprintf(stderr, "a11y_tree: cannot connect to the accessibility bus\n");
        return 1;
    }
    const Ref registry{QStringLiteral("org.a11y.atspi.Registry"),
                       QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    QTextStream out(stdout);
    // The first application whose name matches exactly is printed, and the search stops there.
    for (const Ref& appRef : children(registry)) {
        if (property(appRef, QStringLiteral("Name")).toString() == QString::fromLocal8Bit(argv[1])) {
            walk(appRef, 0, out);
            return 0;
        }
    }
    std::fprintf(stderr, "a11y_tree: no application named %s\n", argv[1]);
    return 1;
}
