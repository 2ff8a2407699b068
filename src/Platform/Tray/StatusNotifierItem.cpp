/*
 * Puts the tray icon on the session bus as a StatusNotifierItem, with its menu as a DBusMenu, and
 * asks the panel's watcher whether a host is there. Two QDBusVirtualObjects answer every call by
 * hand: ItemObject serves the item's properties from its icon and tooltip, and MenuObject serves a
 * flat menu taken from the `menu` callback and taken again each time the panel is about to open
 * it. StatusNotifierItem registers the objects before the bus name, then registers the name with
 * the watcher, retrying while the watcher's object is not yet there. StatusNotifierHosts asks the
 * watcher one property and reports each answer. The wire structs and their marshalling operators
 * must be registered with Qt's D-Bus type system before any reply is built.
 */
#include "StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QTimer>

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <iterator>

// The wire types of the two protocols, marshalled as their specifications write them.
namespace StatusNotifierWire {

// (iiay): ARGB32 in network byte order.
struct IconPixmap {
    // Size in pixels of the drawing actually made; `argb` then holds width × height × 4 bytes, row
    // by row, each pixel as alpha, red, green, blue.
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using IconPixmaps = QList<IconPixmap>;

// (sa(iiay)ss)
struct ToolTip {
    // Fields are in wire order, which both operators follow; the item fills only `title` and
    // leaves the rest empty.
    QString iconName;
    IconPixmaps pixmaps;
    QString title;
    QString text;
};

// (ia{sv}av): a menu item, its properties and its children (each a variant holding a layout).
struct MenuLayout {
    // Id 0 is the menu's root here; each child goes on the wire wrapped in a variant, so the
    // structure nests to any depth.
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

// (ia{sv})
struct MenuItemProperties {
    // One entry of a GetGroupProperties reply: an item id and that item's property map.
    int id = 0;
    QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

// aas: one key press, its modifiers ("Control", "Alt", "Shift", "Super") and then the key's name.
using Shortcut = QList<QStringList>;

// Each pair of operators writes and reads the fields in the order of the type's D-Bus signature;
// Qt uses them once registerWireTypes has registered the type.
QDBusArgument& operator<<(QDBusArgument& argument, const IconPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, ToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const MenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // The children array is `av`: each child becomes a variant, and marshalling that variant calls
    // this operator again for the child. A layout with no children still writes an empty array.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const MenuLayout& child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    // Cleared first, so reading into a layout that already has children does not keep the old
    // ones.
    layout.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // qdbus_cast unmarshals the variant's contents through this same operator, one level
        // deeper.
        layout.children.append(qdbus_cast<MenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const MenuItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

} // namespace StatusNotifierWire

// These declarations let QVariant::fromValue hold the wire types. They stand outside every
// namespace, as the macro requires.
Q_DECLARE_METATYPE(StatusNotifierWire::IconPixmap)
Q_DECLARE_METATYPE(StatusNotifierWire::ToolTip)
Q_DECLARE_METATYPE(StatusNotifierWire::MenuLayout)
Q_DECLARE_METATYPE(StatusNotifierWire::MenuItemProperties)

namespace Platform {

namespace {

using namespace StatusNotifierWire;

// The watcher's bus name, also used below as the interface name of its methods, signals and
// properties.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// A panel's watcher may take its name on the bus before its object answers there: a call in
// between fails as if the watcher had no such object. It is made again this far apart, this many times
// in all, before the failure stands.
constexpr int kWatcherRetryMs = 250;
// With 6 attempts 250 ms apart, a watcher that is never ready is asked five more times after the
// first failure, roughly 1.25 s of waiting in all, before the error is reported.
constexpr int kWatcherAttempts = 6;

// These are the errors a name holder returns while its object is not yet there; any other error
// type ends the retries at once.
bool watcherNotReadyYet(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}
// The item's object path, and the menu's path, which the item's Menu property names.
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The static local runs its lambda only once, however many items are made, and C++ makes that
// first run thread-safe.
void registerWireTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<IconPixmap>();
        qDBusRegisterMetaType<IconPixmaps>();
        qDBusRegisterMetaType<ToolTip>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<MenuItemPropertiesList>();
        qDBusRegisterMetaType<Shortcut>();
        return true;
    }();
    Q_UNUSED(registered);
}

// The icon drawn at the sizes panels show status icons at.
IconPixmaps iconPixmaps(const QIcon& icon) {
    // Sides are in the order drawn; an icon with no drawing gives null images, which are skipped,
    // so the list can be empty.
    IconPixmaps pixmaps;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        // QIcon::pixmap can return a smaller image than asked for, so the sizes recorded below are
        // read from the image, not from `side`.
        const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        IconPixmap pixmap{image.width(), image.height(), {}};
        // Exactly four bytes per pixel, e.g. 22 × 22 × 4 = 1936 for the 22-pixel drawing.
        pixmap.argb.reserve(qsizetype(image.width()) * image.height() * 4);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Appending alpha first, then red, green and blue, gives network byte order on any
                // host, whatever its endianness.
                pixmap.argb.append(char(qAlpha(p)))
                    .append(char(qRed(p)))
                    .append(char(qGreen(p)))
                    .append(char(qBlue(p)));
            }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

// "Ctrl+Q" as DBusMenu writes it, [["Control", "q"]]; keys are named as X keysyms ("comma").
Shortcut shortcut(const QString& portableText) {
    // Only the sequence's first key combination is used: "Ctrl+K, Ctrl+C" is shown as Ctrl+K
    // alone.
    const QKeySequence sequence(portableText, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return {};
    const QKeyCombination combination = sequence[0];
    // Qt's non-character keys (F1, Escape and the like) have codes above the Unicode range; they
    // get no shortcut here.
    if (char32_t(combination.key()) > 0x10ffff)
        return {};
    // Lowercased because a letter's keysym is named in lowercase: "Ctrl+Shift+S" has key 'S',
    // becomes 's', and gives [["Control", "Shift", "s"]].
    const char32_t key = QChar::toLower(char32_t(combination.key()));
    if (!QChar::isPrint(key))
        return {};
    // xkb_keysym_get_name returns the name's length, or -1 when there is none; a zero or negative
    // result drops the shortcut.
    char name[64];
    if (xkb_keysym_get_name(xkb_utf32_to_keysym(key), name, sizeof name) <= 0)
        return {};
    // Modifiers are always listed in the order Control, Alt, Shift, Super, whatever order the text
    // had; "Ctrl+," gives [["Control", "comma"]].
    QStringList press;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        press << QStringLiteral("Control");
    if (modifiers & Qt::AltModifier)
        press << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        press << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier)
        press << QStringLiteral("Super");
    press << QString::fromLatin1(name);
    return {press};
}

// Sends `reply` unless the caller asked for none.
void answer(const QDBusMessage& call, const QDBusConnection& connection, const QDBusMessage& reply) {
    // A caller that set the no-reply flag gets nothing back, neither a reply nor an error.
    if (call.isReplyRequired())
        connection.send(reply);
}

// A method of an exported interface and the D-Bus signature of its arguments.
struct Method {
    // The signature is compared whole with the message's own, e.g. "ii" for two ints.
    const char* name;
    const char* arguments;
};

// The method of `methods` that `message` calls, once its arguments are of that method's signature.
// Any program on the bus may call: a call of another signature is answered with InvalidArgs before
// anything is read from it, one of no such method with UnknownMethod. Null when it has been
// answered so.
template <std::size_t N>
const Method* acceptedMethod(const QDBusMessage& message, const QDBusConnection& connection,
                             const Method (&methods)[N]) {
    // The first method with the message's member name decides: "Scroll" called with "ii" gets
    // InvalidArgs even if a later entry had that name. On a null return the call has been
    // answered, so callers report it handled.
    const QString member = message.member();
    for (const Method& method : methods) {
        if (member != QLatin1String(method.name))
            continue;
        if (message.signature() == QLatin1String(method.arguments))
            return &method;
        answer(
            message, connection,
            message.createErrorReply(QDBusError::InvalidArgs,
                                     QStringLiteral("%1 takes arguments \"%2\", not \"%3\"")
                                         .arg(member, QLatin1String(method.arguments), message.signature())));
        return nullptr;
    }
    answer(message, connection,
           message.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("No method %1 in %2").arg(member, message.interface())));
    return nullptr;
}

// answerProperties tells the methods apart by their addresses in this array (entry 0 Get, entry 1
// GetAll), so reordering the entries changes its behaviour.
constexpr Method kPropertiesMethods[] = {{"Get", "ss"}, {"GetAll", "s"}, {"Set", "ssv"}};

// Answers Properties.Get and GetAll from `properties` (name to value, for `interface`).
bool answerProperties(const QDBusMessage& message, const QDBusConnection& connection,
                      const QString& interface, const QVariantMap& properties) {
    // Past this check the arguments have the method's signature, so the first one (and the second
    // for Get and Set) is a string.
    const Method* method = acceptedMethod(message, connection, kPropertiesMethods);
    if (!method)
        return true;
    const QList<QVariant> arguments = message.arguments();
    const QString asked = arguments.value(0).toString();
    // An empty or foreign interface name is refused here, before any property is looked at.
    if (asked != interface) {
        answer(message, connection, message.createErrorReply(QDBusError::UnknownInterface, asked));
        return true;
    }
    // GetAll answers with the whole map as a{sv}.
    if (method == &kPropertiesMethods[1]) {
        answer(message, connection, message.createReply(properties));
        return true;
    }
    // Set reaches only this far: a known property is read-only and an unknown one is reported as
    // such. Get wraps the value in a variant, as its `v` return type needs.
    const QString name = arguments.value(1).toString();
    if (!properties.contains(name))
        answer(message, connection, message.createErrorReply(QDBusError::UnknownProperty, name));
    else if (method == &kPropertiesMethods[0])
        answer(message, connection,
               message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
    else
        answer(message, connection, message.createErrorReply(QDBusError::PropertyReadOnly, name));
    return true;
}

// Whether `message` is for `interface`: named so, or naming none (then Qt answers the methods of
// its own interfaces, such as Introspect, that are not ours).
bool addressedTo(const QDBusMessage& message, const QString& interface, bool ownMember) {
    // E.g. no interface and member "Activate" is ours, while no interface and member "Introspect"
    // falls through to Qt.
    return message.interface() == interface || (message.interface().isEmpty() && ownMember);
}

// Compares names only; the signature is checked later by acceptedMethod.
template <std::size_t N> bool hasMember(const QDBusMessage& message, const Method (&methods)[N]) {
    return std::any_of(std::begin(methods), std::end(methods),
                       [&](const Method& method) { return message.member() == QLatin1String(method.name); });
}

} // namespace

// The object at kItemPath: it serves the item's properties, built fresh from its state on each
// request, and sends the item's change signals when the icon or tooltip is set.
class StatusNotifierItem::ItemObject final : public QDBusVirtualObject {
public:
    ItemObject(QDBusConnection bus, StatusNotifierItem& owner) : m_bus(std::move(bus)), m_owner(owner) {}

    // Copies of one QIcon share a cacheKey, so setting the same icon again reuses its drawings.
    // The icon's name is what a host may draw from its theme instead of the drawings.
    void setIcon(const QIcon& icon) {
        m_iconName = icon.name();
        // Drawn once for each icon the item is given.
        auto drawn = m_pixmapsOfIcons.constFind(icon.cacheKey());
        if (drawn == m_pixmapsOfIcons.constEnd())
            drawn = m_pixmapsOfIcons.insert(icon.cacheKey(), iconPixmaps(icon));
        m_pixmaps = *drawn;
        emitSignal("NewIcon");
    }

    // Title is derived from the tooltip, so both signals go out; with an empty tooltip the title
    // falls back to the application's display name.
    void setToolTip(const QString& toolTip) {
        m_toolTip = toolTip;
        emitSignal("NewToolTip");
        emitSignal("NewTitle");
    }

    // The XML only describes the interface for callers; handleMessage does not consult it, and it
    // is the same whatever path is asked.
    QString introspect(const QString&) const override {
        return QString::fromLatin1(R"xml(<interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface>
)xml");
    }

    // Returning false leaves the message to Qt; true means it was answered here.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // ProvideXdgActivationToken, Scroll and SecondaryActivate are only acknowledged; the array
        // order matters, since entries 0 and 1 are the ones that emit clicked.
        static constexpr Method methods[] = {{"Activate", "ii"},
                                             {"ContextMenu", "ii"},
                                             {"SecondaryActivate", "ii"},
                                             {"Scroll", "is"},
                                             {"ProvideXdgActivationToken", "s"}};
        if (message.interface() == kPropertiesInterface)
            return answerProperties(message, connection, kItemInterface, properties());
        if (!addressedTo(message, kItemInterface, hasMember(message, methods)))
            return false;
        const Method* method = acceptedMethod(message, connection, methods);
        if (!method)
            return true;
        // The empty reply goes out for every accepted method before anything else happens.
        answer(message, connection, message.createReply());
        if (method == &methods[0] || method == &methods[1]) {
            // After the reply: the menu that opens grabs the pointer and keyboard.
            QTimer::singleShot(0, &m_owner, [owner = &m_owner] { emit owner->clicked(); });
        }
        return true;
    }

private:
    // Every property is present on every request: the unused overlay and attention icons are
    // empty, the item always says it is only a menu, and Menu points at the menu object's path.
    QVariantMap properties() const {
        const IconPixmaps none;
        const QString title = QGuiApplication::applicationDisplayName();
        return {
            {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
            {QStringLiteral("Id"), QCoreApplication::applicationName()},
            {QStringLiteral("Title"), m_toolTip.isEmpty() ? title : m_toolTip},
            {QStringLiteral("Status"), QStringLiteral("Active")},
            {QStringLiteral("WindowId"), 0},
            {QStringLiteral("IconThemePath"), QString()},
            {QStringLiteral("IconName"), m_iconName},
            {QStringLiteral("IconPixmap"), QVariant::fromValue(m_pixmaps)},
            {QStringLiteral("OverlayIconName"), QString()},
            {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(none)},
            {QStringLiteral("AttentionIconName"), QString()},
            {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(none)},
            {QStringLiteral("AttentionMovieName"), QString()},
            {QStringLiteral("ToolTip"), QVariant::fromValue(ToolTip{QString(), {}, m_toolTip, QString()})},
            {QStringLiteral("ItemIsMenu"), true},
            {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(kMenuPath))},
        };
    }

    // The signals carry no arguments; a host that receives one reads the matching properties
    // again.
    void emitSignal(const char* name) {
        m_bus.send(QDBusMessage::createSignal(kItemPath, kItemInterface, QLatin1String(name)));
    }

    // The owner holds this object through a unique_ptr, so `m_owner` outlives it.
    QDBusConnection m_bus;
    StatusNotifierItem& m_owner;
    QString m_iconName;
    IconPixmaps m_pixmaps;
    // Keyed by QIcon::cacheKey, the drawings of each icon set so far.
    QHash<qint64, IconPixmaps> m_pixmapsOfIcons;
    QString m_toolTip;
};

// The object at kMenuPath: a flat DBusMenu whose item 0 is the root and item n is `m_entries[n -
// 1]`, with a revision that rises on each rebuild.
class StatusNotifierItem::MenuObject final : public QDBusVirtualObject {
public:
    MenuObject(QDBusConnection bus, std::function<MenuModel()> menu)
        : m_bus(std::move(bus)), m_menu(std::move(menu)) {
        // The first snapshot is taken here, so a host that asks for the layout before any
        // AboutToShow still gets the entries.
        m_entries = m_menu();
    }

    QString introspect(const QString&) const override {
        return QString::fromLatin1(R"xml(<interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
    <arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
    <arg type="as" name="propertyNames" direction="in"/>
    <arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/>
  </method>
  <method name="GetGroupProperties">
    <arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
    <arg type="a(ia{sv})" name="properties" direction="out"/>
  </method>
  <method name="GetProperty">
    <arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/>
    <arg type="v" name="value" direction="out"/>
  </method>
  <method name="Event">
    <arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
    <arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/>
  </method>
  <method name="EventGroup">
    <arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/>
  </method>
  <method name="AboutToShow">
    <arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
    <arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/>
    <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
    <arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/>
  </signal>
  <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
  <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
</interface>
)xml");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        static constexpr Method methods[] = {{"GetLayout", "iias"},     {"GetGroupProperties", "aias"},
                                             {"GetProperty", "is"},     {"Event", "isvu"},
                                             {"EventGroup", "a(isvu)"}, {"AboutToShow", "i"},
                                             {"AboutToShowGroup", "ai"}};
        // These menu properties are fixed: protocol version 3, left to right, normal status, no
        // theme path.
        if (message.interface() == kPropertiesInterface) {
            return answerProperties(message, connection, kMenuInterface,
                                    {{QStringLiteral("Version"), 3u},
                                     {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                                     {QStringLiteral("Status"), QStringLiteral("normal")},
                                     {QStringLiteral("IconThemePath"), QStringList()}});
        }
        if (!addressedTo(message, kMenuInterface, hasMember(message, methods)))
            return false;
        // After this check the method is told apart by its member name.
        if (!acceptedMethod(message, connection, methods))
            return true;
        // From here on the arguments are of the method's signature.
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        if (member == QLatin1String("GetLayout")) {
            // The menu is flat: its root holds every entry, whatever part was asked for.
            answer(message, connection, message.createReply({m_revision, QVariant::fromValue(layout())}));
        } else if (member == QLatin1String("GetGroupProperties")) {
            // An empty id list means every item; ids outside 0 to the number of entries are never
            // produced. With three entries, ids [2, 7] give item 2 alone.
            const QList<int> ids = qdbus_cast<QList<int>>(arguments.value(0));
            MenuItemPropertiesList items;
            for (int id = 0; id <= int(m_entries.size()); ++id)
                if (ids.isEmpty() || ids.contains(id))
                    items.append({id, properties(id)});
            answer(message, connection, message.createReply(QVariant::fromValue(items)));
        } else if (member == QLatin1String("GetProperty")) {
            // An out-of-range id gives an empty map, so any name takes the first error; a
            // separator has only "type", so asking for its "label" takes the second.
            const int id = arguments.value(0).toInt();
            const QString name = arguments.value(1).toString();
            const QVariantMap item = properties(id);
            if (!item.contains(name)) {
                answer(message, connection,
                       message.createErrorReply(
                           QDBusError::InvalidArgs,
                           id < 0 || id > int(m_entries.size())
                               ? QStringLiteral("No menu item %1").arg(id)
                               : QStringLiteral("Menu item %1 has no property %2").arg(id).arg(name)));
            } else {
                answer(message, connection,
                       message.createReply(QVariant::fromValue(QDBusVariant(item.value(name)))));
            }
        } else if (member == QLatin1String("Event")) {
            // The event is handled before the reply, but any action it starts is deferred to the
            // event loop.
            handleEvent(arguments.value(0).toInt(), arguments.value(1).toString());
            answer(message, connection, message.createReply());
        } else if (member == QLatin1String("EventGroup")) {
            // a(isvu) has no registered type, so each structure is read field by field; data and
            // timestamp are read only to move past them.
            const QDBusArgument events = arguments.value(0).value<QDBusArgument>();
            events.beginArray();
            while (!events.atEnd()) {
                int id = 0;
                QString eventId;
                QDBusVariant data;
                uint timestamp = 0;
                events.beginStructure();
                events >> id >> eventId >> data >> timestamp;
                events.endStructure();
                handleEvent(id, eventId);
            }
            events.endArray();
            // idErrors is always empty, even for ids that handleEvent ignored.
            answer(message, connection, message.createReply(QVariant::fromValue(QList<int>())));
        } else if (member == QLatin1String("AboutToShow")) {
            // Only the root is rebuilt, and needUpdate is true just then; any other id is answered
            // false.
            const bool root = arguments.value(0).toInt() == 0;
            if (root)
                rebuild();
            answer(message, connection, message.createReply(root));
        } else if (member == QLatin1String("AboutToShowGroup")) {
            const QList<int> ids = qdbus_cast<QList<int>>(arguments.value(0));
            QList<int> updated;
            // updatesNeeded is [0] when the root is among the ids, and empty otherwise; idErrors
            // is always empty.
            if (ids.contains(0)) {
                rebuild();
                updated << 0;
            }
            answer(message, connection,
                   message.createReply({QVariant::fromValue(updated), QVariant::fromValue(QList<int>())}));
        }
        return true;
    }

private:
    // Rebuilt each time the panel is about to open it, so its titles follow the language and the
    // pause state.
    void rebuild() {
        // The revision starts at 1, so the first opening announces revision 2 with parent 0, the
        // root.
        m_entries = m_menu();
        ++m_revision;
        QDBusMessage updated =
            QDBusMessage::createSignal(kMenuPath, kMenuInterface, QStringLiteral("LayoutUpdated"));
        updated.setArguments({m_revision, 0});
        m_bus.send(updated);
    }

    // Item 0 is the root; item n is entry n - 1.
    QVariantMap properties(int id) const {
        if (id == 0)
            return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
        if (id < 0 || id > int(m_entries.size()))
            return {};
        // The entry's index is one less than its item id.
        const MenuEntry& entry = m_entries[std::size_t(id - 1)];
        if (entry.isSeparator())
            return {{QStringLiteral("type"), QStringLiteral("separator")}};
        // An underscore marks a mnemonic in a DBusMenu label; a doubled one is the character.
        QVariantMap item{{QStringLiteral("label"), QString(entry.title).replace(u'_', QStringLiteral("__"))},
                         {QStringLiteral("enabled"), true},
                         {QStringLiteral("visible"), true}};
        // An entry whose shortcut text gives no DBusMenu shortcut simply has no "shortcut"
        // property.
        if (const Shortcut keys = shortcut(entry.shortcut); !keys.isEmpty())
            item.insert(QStringLiteral("shortcut"), QVariant::fromValue(keys));
        return item;
    }

    MenuLayout layout() const {
        // With three entries: root 0 holding items 1, 2 and 3, each without children.
        MenuLayout root{0, properties(0), {}};
        for (int id = 1; id <= int(m_entries.size()); ++id)
            root.children.append({id, properties(id), {}});
        return root;
    }

    void handleEvent(int id, const QString& eventId) {
        // Only "clicked" on an entry acts; other events and ids 0 or out of range are ignored.
        if (eventId != QLatin1String("clicked") || id < 1 || id > int(m_entries.size()))
            return;
        // Copied before deferring: a rebuild before the timer fires replaces `m_entries`, and the
        // copy keeps the action alive.
        const std::function<void()> action = m_entries[std::size_t(id - 1)].action;
        // After the reply and after the panel's menu has closed: a modal alert may follow.
        if (action)
            QTimer::singleShot(0, QCoreApplication::instance(), action);
    }

    QDBusConnection m_bus;
    std::function<MenuModel()> m_menu;
    MenuModel m_entries;
    // Sent with each GetLayout reply and each LayoutUpdated signal.
    uint m_revision = 1;
};

// The bus name is "org.kde.StatusNotifierItem-<pid>-1", one per process.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, std::function<MenuModel()> menu, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)),
      m_service(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())) {
    // The wire types must be registered before the first property reply is marshalled.
    registerWireTypes();
    m_item = std::make_unique<ItemObject>(m_bus, *this);
    m_menu = std::make_unique<MenuObject>(m_bus, std::move(menu));
    // The objects first: a host that sees the name may call them at once.
    m_bus.registerVirtualObject(kItemPath, m_item.get());
    m_bus.registerVirtualObject(kMenuPath, m_menu.get());
    // Each time the watcher's name appears on the bus again, the item registers again and reports
    // the result through registered or refused.
    m_bus.registerService(m_service);
    // A panel that restarts starts a new watcher, which knows nothing of the items before it.
    auto* restarts =
        new QDBusServiceWatcher(kWatcherService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(restarts, &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
    // The objects are unregistered in the destructor's body, before the unique_ptr members are
    // destroyed, so the bus never calls a destroyed object.
    m_bus.unregisterObject(kMenuPath);
    m_bus.unregisterObject(kItemPath);
    m_bus.unregisterService(m_service);
}

void StatusNotifierItem::setIcon(const QIcon& icon) {
    m_item->setIcon(icon);
}

void StatusNotifierItem::setToolTip(const QString& toolTip) {
    m_item->setToolTip(toolTip);
}

void StatusNotifierItem::registerWithWatcher(int attempt) {
    // RegisterStatusNotifierItem with the item's bus name; the call is asynchronous and each
    // attempt has its own pending-call watcher.
    QDBusMessage registration = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                               QStringLiteral("RegisterStatusNotifierItem"));
    registration.setArguments({m_service});
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(registration), this);
    // Retries and reports go through `this` as context, so none arrive after the item is
    // destroyed. An error without a message is reported by its name.
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer, attempt] {
        answer->deleteLater();
        if (!answer->isError()) {
            emit registered();
            return;
        }
        if (watcherNotReadyYet(answer->error()) && attempt < kWatcherAttempts) {
            QTimer::singleShot(kWatcherRetryMs, this, [this, attempt] { registerWithWatcher(attempt + 1); });
            return;
        }
        emit refused(answer->error().message().isEmpty() ? answer->error().name()
                                                         : answer->error().message());
    });
}

// Two triggers ask the watcher: its name appearing on the bus, and its
// StatusNotifierHostRegistered signal. Nothing is asked here; the first answer needs a call of
// ask().
StatusNotifierHosts::StatusNotifierHosts(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    auto* watchers =
        new QDBusServiceWatcher(kWatcherService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watchers, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierHosts::ask);
    m_bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                  QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(ask()));
}

void StatusNotifierHosts::ask() {
    // Each question starts its own count of attempts.
    askWatcher(1);
}

// Reads the watcher's IsStatusNotifierHostRegistered property; answers come in the order their
// replies finish, so overlapping questions can each emit one.
void StatusNotifierHosts::askWatcher(int attempt) {
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kPropertiesInterface,
                                                      QStringLiteral("Get"));
    get.setArguments({kWatcherService, QStringLiteral("IsStatusNotifierHostRegistered")});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, attempt] {
        watcher->deleteLater();
        // Any other error, or the last attempt failing, is answered as "no host".
        if (watcher->isError() && watcherNotReadyYet(watcher->error()) && attempt < kWatcherAttempts) {
            QTimer::singleShot(kWatcherRetryMs, this, [this, attempt] { askWatcher(attempt + 1); });
            return;
        }
        const QDBusMessage reply = watcher->reply();
        // The reply holds the property's value wrapped in a variant; it is unwrapped before being
        // read as a bool.
        emit answered(!watcher->isError() &&
                      reply.arguments().value(0).value<QDBusVariant>().variant().toBool());
    });
}

} // namespace Platform
