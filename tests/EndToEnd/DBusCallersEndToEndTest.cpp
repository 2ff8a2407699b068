// The real quillstack binary's objects on the session bus, called by a program that sends whatever
// it likes: the status icon's item and menu (a panel's watcher started after the program, so the
// item is registered with a panel that came late) and the running instance's own interface. Every
// call is answered, a call whose arguments are not the method's with InvalidArgs, and the program
// lives on.
#include "RunningQuillstack.h"
#include "StatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Kept as a C string because RawCaller reports error names as std::string and compares them
// directly; the QtDBus cases further down wrap it with fromLatin1. It is the bus's standard error
// name for a call whose arguments do not fit the method.
const char* const kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
// These interface names are used both to build the method tables and to choose the objects called,
// so a name changed here changes which calls the tests make.
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The instance's service name is also its interface name, both in the method table and in the
// direct calls at the end of the first test.
const QString kInstance = QStringLiteral("dev.corvinel.quillstack");

// Appends a value of the one complete type `type` points at: 1 for numbers, "x" for strings, "/"
// for object paths, a variant holding 1, arrays and dictionaries of one element, and structures
// filled field by field, so that a method reading its arguments finds something at every level.
void appendSample(DBusMessageIter* to, DBusSignatureIter* type) {
    // The current type code picks the branch. The iterator stays on this one complete type;
    // callers move it on themselves, as the structure branch does with dbus_signature_iter_next.
    const int code = dbus_signature_iter_get_current_type(type);
    switch (code) {
    // Strings, object paths and signatures go to libdbus as the address of a char pointer. "/" and
    // "i" are the shortest values that are valid for their types, and libdbus checks validity when
    // they are appended.
    case DBUS_TYPE_STRING: {
        const char* value = "x";
        dbus_message_iter_append_basic(to, code, &value);
        return;
    }
    case DBUS_TYPE_OBJECT_PATH: {
        const char* value = "/";
        dbus_message_iter_append_basic(to, code, &value);
        return;
    }
    case DBUS_TYPE_SIGNATURE: {
        const char* value = "i";
        dbus_message_iter_append_basic(to, code, &value);
        return;
    }
    case DBUS_TYPE_DOUBLE: {
        const double value = 1;
        dbus_message_iter_append_basic(to, code, &value);
        return;
    }
    // The variant has to be opened with the signature of what it holds ("i") before that value
    // goes in, so every variant sent holds the int32 1.
    case DBUS_TYPE_VARIANT: {
        DBusMessageIter inner;
        const dbus_int32_t value = 1;
        dbus_message_iter_open_container(to, code, DBUS_TYPE_INT32_AS_STRING, &inner);
        dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &value);
        dbus_message_iter_close_container(to, &inner);
        return;
    }
    // Recursing gives the element type. Its signature is allocated by libdbus and is freed as soon
    // as the container is opened. Exactly one element follows, so "a{sv}" becomes a dictionary of
    // one entry: "x" mapped to a variant holding 1.
    case DBUS_TYPE_ARRAY: {
        DBusSignatureIter element;
        dbus_signature_iter_recurse(type, &element);
        char* elementSignature = dbus_signature_iter_get_signature(&element);
        DBusMessageIter inner;
        dbus_message_iter_open_container(to, code, elementSignature, &inner);
        dbus_free(elementSignature);
        appendSample(&inner, &element);
        dbus_message_iter_close_container(to, &inner);
        return;
    }
    // Structures and dictionary entries are opened with a null signature, as libdbus requires. The
    // do-while appends each field in turn, so "(is)" gives 1 and then "x". A D-Bus structure
    // always has at least one field, so running the body once before testing is sound.
    case DBUS_TYPE_STRUCT:
    case DBUS_TYPE_DICT_ENTRY: {
        DBusSignatureIter field;
        dbus_signature_iter_recurse(type, &field);
        DBusMessageIter inner;
        dbus_message_iter_open_container(to, code, nullptr, &inner);
        do
            appendSample(&inner, &field);
        while (dbus_signature_iter_next(&field));
        dbus_message_iter_close_container(to, &inner);
        return;
    }
    // None of the signatures used here names a Unix file descriptor ("h"), so only integers, bytes
    // and booleans reach this branch.
    default: {
        // The other basic types: integers of every width, bytes and booleans.
        dbus_uint64_t value = 1;
        dbus_message_iter_append_basic(to, code, &value);
        return;
    }
    }
}

// The complete types of `signature`, one by one.
std::vector<std::string> completeTypes(const std::string& signature) {
    // An empty signature has no complete type to read, so the function returns before the iterator
    // is initialised. Otherwise each top-level type becomes one entry: "iias" gives {"i", "i",
    // "as"}, and "a(isvu)" stays a single entry.
    std::vector<std::string> types;
    if (signature.empty())
        return types;
    DBusSignatureIter type;
    dbus_signature_iter_init(&type, signature.c_str());
    do {
        // The signature libdbus returns is a fresh allocation. It is copied into the vector and
        // freed at once.
        char* one = dbus_signature_iter_get_signature(&type);
        types.emplace_back(one);
        dbus_free(one);
    } while (dbus_signature_iter_next(&type));
    return types;
}

// A caller over libdbus, which sends arguments of any signature, as any program on the bus may.
class RawCaller {
public:
    // A private connection is not shared with anything else in the process. dbus_bus_register
    // sends the bus's Hello, without which the bus takes no other message. If it fails, the
    // half-open connection is closed and dropped, and isConnected reports false.
    explicit RawCaller(const QString& address) {
        DBusError error;
        dbus_error_init(&error);
        m_connection = dbus_connection_open_private(address.toUtf8().constData(), &error);
        if (m_connection && !dbus_bus_register(m_connection, &error)) {
            dbus_connection_close(m_connection);
            dbus_connection_unref(m_connection);
            m_connection = nullptr;
        }
        dbus_error_free(&error);
    }
    // Private connections must be closed before their last reference goes, so close comes before
    // unref, both here and in the constructor.
    ~RawCaller() {
        if (m_connection) {
            dbus_connection_close(m_connection);
            dbus_connection_unref(m_connection);
        }
    }
    bool isConnected() const { return m_connection != nullptr; }

    // Calls `member` with sample arguments of `signature`: the error's name, "" for a reply, or
    // nothing when no answer came.
    std::optional<std::string> call(const std::string& service, const std::string& path,
                                    const std::string& interface, const std::string& member,
                                    const std::string& signature) {
        // An empty interface becomes null, so the call names no interface and the receiver has to
        // find the member by name alone. The first test sends every call both ways.
        DBusMessage* message = dbus_message_new_method_call(
            service.c_str(), path.c_str(), interface.empty() ? nullptr : interface.c_str(), member.c_str());
        DBusMessageIter arguments;
        dbus_message_iter_init_append(message, &arguments);
        // Each complete type gets its own iterator, because appendSample consumes exactly one.
        // Signature "is" therefore appends 1 and then "x".
        for (const std::string& type : completeTypes(signature)) {
            DBusSignatureIter iterator;
            dbus_signature_iter_init(&iterator, type.c_str());
            appendSample(&arguments, &iterator);
        }
        DBusError error;
        dbus_error_init(&error);
        // Blocks for up to 20 s without running the test's event loop. The program answers from
        // its own process, so only the log reading waits.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(m_connection, message, 20000, &error);
        dbus_message_unref(message);
        std::optional<std::string> answer;
        // Any reply, whatever it carries, counts as an answer and gives "". A timeout arrives as
        // NoReply and is left as nullopt, so a missing answer can be told apart from an error such
        // as InvalidArgs.
        if (reply) {
            answer = std::string();
            dbus_message_unref(reply);
        } else if (dbus_error_is_set(&error) && !dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY)) {
            answer = std::string(error.name);
        }
        dbus_error_free(&error);
        return answer;
    }

    // Sends `message` (taken) without waiting for an answer.
    void send(DBusMessage* message) {
        // The connection keeps its own reference while the message waits in the queue, so the
        // caller's reference is dropped straight away. No serial is asked for because nothing
        // waits for a reply.
        dbus_connection_send(m_connection, message, nullptr);
        dbus_message_unref(message);
    }
    // Sends `message` (taken) and waits up to `timeoutMs` for its answer, with the test's event loop
    // running (it reads the program's log): the error's name, "" for a reply, nothing when none
    // came.
    std::optional<std::string> call(DBusMessage* message, int timeoutMs = 60000) {
        // A null pending call means the connection could not send, for example because it is
        // already disconnected. That case is reported as no answer.
        DBusPendingCall* pending = nullptr;
        const bool sent = dbus_connection_send_with_reply(m_connection, message, &pending, timeoutMs);
        dbus_message_unref(message);
        if (!sent || !pending)
            return std::nullopt;
        // Each poll reads, writes and dispatches whatever is ready without blocking, so the Qt
        // loop inside qWaitFor keeps running. The bound is one second past the D-Bus timeout, so
        // libdbus's own timeout normally ends the wait first. With the default, libdbus gives up
        // at 60000 ms and qWaitFor at 61000.
        const bool completed = QTest::qWaitFor(
            [&] {
                dbus_connection_read_write_dispatch(m_connection, 0);
                return dbus_pending_call_get_completed(pending) != 0;
            },
            timeoutMs + 1000);
        // A call that never completed is cancelled so that libdbus drops its timeout and its
        // handler before the last reference goes.
        if (!completed)
            dbus_pending_call_cancel(pending);
        DBusMessage* reply = completed ? dbus_pending_call_steal_reply(pending) : nullptr;
        dbus_pending_call_unref(pending);
        if (!reply)
            return std::nullopt;
        // An error reply gives its name and any other reply gives "". NoReply becomes nullopt, as
        // in the other call overload.
        std::optional<std::string> answer = std::string();
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR)
            answer = std::string(dbus_message_get_error_name(reply));
        dbus_message_unref(reply);
        if (answer == DBUS_ERROR_NO_REPLY)
            return std::nullopt;
        return answer;
    }
    // Waits until everything sent has left.
    void flush() { dbus_connection_flush(m_connection); }

private:
    // Owned by this object, and null when opening or registering failed. call, send and flush use
    // it unchecked, so callers assert isConnected first.
    DBusConnection* m_connection = nullptr;
};

// One interface at one path of one service, with the methods to try on it. A path appears once for
// its own interface and once for the standard Properties interface.
struct Object {
    std::string service;
    std::string path;
    std::string interface;
    // Each method and the signature of its arguments.
    std::vector<std::pair<std::string, std::string>> methods;
};

// The program starts first and the status-item watcher only afterwards, so each test runs against
// an item that registered with a panel which came up late.
class DBusCallersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());
        // A panel comes up after the program: its watcher starts, and the program's item registers
        // with it.
        watcherThread.start();
        // The watcher gets its own named connection and is moved to its thread only after its
        // registration is checked. From then on its work is handled there while this thread waits
        // in qWaitFor.
        watcher = std::make_unique<StatusNotifierWatcher>(
            QDBusConnection::connectToBus(quillstack.bus().address(), QStringLiteral("watcher")));
        ASSERT_TRUE(watcher->isRegistered());
        watcher->moveToThread(&watcherThread);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->items().isEmpty(); }, 10000))
            << "the item did not register with a watcher that started after the program\n"
            << qPrintable(quillstack.log());
        // The part of the first registered entry before its first '/' is taken as the item's bus
        // name. An entry such as ":1.5/StatusNotifierItem" gives ":1.5".
        itemService = watcher->items().constFirst().section(u'/', 0, 0);
    }
    // The thread stops before the watcher that lives on it is destroyed. The named connections are
    // then dropped, because connectToBus hands back an existing connection of the same name, which
    // would point at the bus of the finished test.
    void TearDown() override {
        watcherThread.quit();
        watcherThread.wait();
        watcher.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
    }

    // Every use within a test gets the one connection named "caller". TearDown drops it.
    QDBusConnection caller() const {
        return QDBusConnection::connectToBus(quillstack.bus().address(), QStringLiteral("caller"));
    }

    RunningQuillstack quillstack;
    QThread watcherThread;
    std::unique_ptr<StatusNotifierWatcher> watcher;
    QString itemService;
};

TEST_F(DBusCallersEndToEnd, EveryMethodAnswersWrongArgumentsWithInvalidArgsAndTheProgramLives) {
    const std::string item = itemService.toStdString();
    const std::string properties = kProperties.toStdString();
    // The standard Properties methods are tried on every exported path, beside each path's own
    // interface.
    const std::vector<std::pair<std::string, std::string>> propertyMethods = {
        {"Get", "ss"}, {"GetAll", "s"}, {"Set", "ssv"}};
    const std::vector<Object> objects = {
        {item,
         "/StatusNotifierItem",
         kItemInterface.toStdString(),
         {{"Activate", "ii"},
          {"ContextMenu", "ii"},
          {"SecondaryActivate", "ii"},
          {"Scroll", "is"},
          {"ProvideXdgActivationToken", "s"}}},
        {item, "/StatusNotifierItem", properties, propertyMethods},
        {item,
         "/MenuBar",
         kMenuInterface.toStdString(),
         {{"GetLayout", "iias"},
          {"GetGroupProperties", "aias"},
          {"GetProperty", "is"},
          {"Event", "isvu"},
          {"EventGroup", "a(isvu)"},
          {"AboutToShow", "i"},
          {"AboutToShowGroup", "ai"}}},
        {item, "/MenuBar", properties, propertyMethods},
        {kInstance.toStdString(),
         "/dev/corvinel/quillstack",
         kInstance.toStdString(),
         {{"ShowHistory", ""},
          {"OpenURLs", "as"},
          {"PressShortcut", "s"},
          {"OpenSettings", ""},
          {"ToggleMonitoring", ""},
          {"ClearHistory", ""},
          {"Quit", ""}}},
        {kInstance.toStdString(), "/dev/corvinel/quillstack", properties, propertyMethods},
    };
    // What panels and other programs have been seen to send by mistake, and more: other methods'
    // arguments, structures and arrays where numbers belong, nested containers.
    const std::vector<std::string> wrong = {
        "",           "i",   "s",     "b",         "ii",         "is",      "si",      "iis",
        "ai",         "as",  "a(ii)", "a(ii)as",   "a(i)",       "a(isiu)", "a(isvu)", "aa{sv}",
        "a{sv}",      "v",   "(ii)",  "iias",      "isvu",       "ssv",     "aias",    "a(iiay)",
        "(ia{sv}av)", "aai", "a{is}", "(s(i(v)))", "iiiiiiiiii", "ay",      "o",       "g"};

    // libdbus is used because it can build arguments of any signature from text, including ones no
    // Qt type maps to.
    RawCaller raw(quillstack.bus().address());
    ASSERT_TRUE(raw.isConnected());
    for (const Object& object : objects) {
        for (const auto& [method, signature] : object.methods) {
            // Another method's arguments, the right ones with one missing, one more, or wrapped.
            std::vector<std::string> signatures = wrong;
            // The wrong arguments are built from the right ones. For "ii" the extra signatures are
            // "i" (one missing), "(ii)", "a(ii)", "iii" and "iia{sv}". For "" (ShowHistory) there
            // is nothing to drop or wrap, so only "i" and "a{sv}" are added.
            std::vector<std::string> types = completeTypes(signature);
            if (!types.empty()) {
                types.pop_back();
                std::string missing;
                for (const std::string& type : types)
                    missing += type;
                signatures.push_back(missing);
                signatures.push_back("(" + signature + ")");
                signatures.push_back("a(" + signature + ")");
            }
            signatures.push_back(signature + "i");
            signatures.push_back(signature + "a{sv}");
            for (const std::string& sent : signatures) {
                // The method's own signature is skipped wherever it turns up. "ii" in the wrong
                // list is not sent to Activate, and "" is not sent to ShowHistory.
                if (sent == signature)
                    continue;
                // Named with its interface, and as a call naming none.
                for (const std::string& interface : {object.interface, std::string()}) {
                    SCOPED_TRACE(object.path + " " + (interface.empty() ? "(no interface)" : interface) +
                                 "." + method + " \"" + sent + "\"");
                    const std::optional<std::string> answer =
                        raw.call(object.service, object.path, interface, method, sent);
                    // No answer within 20 s ends the test, since a call left hanging would stall
                    // every later one.
                    ASSERT_TRUE(answer.has_value()) << "no answer\n" << qPrintable(quillstack.log());
                    // A call naming no interface may be taken for a method of Qt's own (Get of the
                    // properties); what counts is that it is answered and never carried out.
                    if (!interface.empty() || object.interface != properties) {
                        EXPECT_EQ(*answer, kInvalidArgs);
                    }
                }
            }
        }
    }
    // After a few thousand refused calls the process must still be running. A log line containing
    // "request" or "monitoring paused" would mean that some call with wrong arguments was carried
    // out.
    ASSERT_EQ(quillstack.process().state(), QProcess::Running) << qPrintable(quillstack.log());
    EXPECT_FALSE(quillstack.log().contains(QStringLiteral("request"))) << "nothing was carried out";
    EXPECT_FALSE(quillstack.log().contains(QStringLiteral("monitoring paused")));

    // It still serves: the menu opens, and the toggle answers with the state it left.
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(itemService, QStringLiteral("/MenuBar"),
                                                              kMenuInterface, QStringLiteral("AboutToShow"));
    // The menu's root has id 0. The reply's first argument is expected to be true.
    aboutToShow.setArguments({0});
    const QDBusMessage shown = caller().call(aboutToShow, QDBus::Block, 20000);
    ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << qPrintable(shown.errorMessage());
    EXPECT_TRUE(shown.arguments().value(0).toBool());
    const QDBusMessage toggled =
        caller().call(QDBusMessage::createMethodCall(kInstance, QStringLiteral("/dev/corvinel/quillstack"),
                                                     kInstance, QStringLiteral("ToggleMonitoring")),
                      QDBus::Block, 20000);
    ASSERT_EQ(toggled.type(), QDBusMessage::ReplyMessage) << qPrintable(toggled.errorMessage());
    // This is the first toggle actually carried out, since every ToggleMonitoring with wrong
    // arguments was refused. Its answer is expected to be true, as labelled.
    EXPECT_TRUE(toggled.arguments().value(0).toBool()) << "paused";
}

DBusMessage* methodCall(const std::string& service, const char* path, const char* interface,
                        const char* member) {
    // The message comes back with one reference, which RawCaller::call or RawCaller::send takes
    // over.
    return dbus_message_new_method_call(service.c_str(), path, interface, member);
}

// Appends an array of `count` strings, each `text`.
void appendStrings(DBusMessage* message, int count, const std::string& text) {
    // One pointer is reused for every element. libdbus copies the string on each append, so `text`
    // only has to outlive this function.
    DBusMessageIter arguments;
    DBusMessageIter array;
    dbus_message_iter_init_append(message, &arguments);
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &array);
    const char* value = text.c_str();
    for (int i = 0; i < count; ++i)
        dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &value);
    dbus_message_iter_close_container(&arguments, &array);
}

// Appends an array of `count` numbers.
void appendNumbers(DBusMessageIter* to, int count, dbus_int32_t value) {
    DBusMessageIter array;
    // The same number is appended `count` times, so a million elements cost one loop and no buffer
    // of their own.
    dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, DBUS_TYPE_INT32_AS_STRING, &array);
    for (int i = 0; i < count; ++i)
        dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &value);
    dbus_message_iter_close_container(to, &array);
}

// Appends an array of `count` property names, each "label".
void appendPropertyNames(DBusMessageIter* to, int count) {
    DBusMessageIter names;
    dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &names);
    // Every name is "label", so the request stays valid property names however many there are.
    const char* name = "label";
    for (int i = 0; i < count; ++i)
        dbus_message_iter_append_basic(&names, DBUS_TYPE_STRING, &name);
    dbus_message_iter_close_container(to, &names);
}

// Appends a variant holding a variant... `depth` deep, a number at the bottom.
void appendDeepVariant(DBusMessageIter* to, int depth) {
    DBusMessageIter inner;
    // Depth 1 is a variant holding the int32 1. Depth 3 is a variant holding a variant holding a
    // variant holding 1. The recursion is exactly `depth` calls deep.
    if (depth <= 1) {
        const dbus_int32_t value = 1;
        dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, DBUS_TYPE_INT32_AS_STRING, &inner);
        dbus_message_iter_append_basic(&inner, DBUS_TYPE_INT32, &value);
    } else {
        dbus_message_iter_open_container(to, DBUS_TYPE_VARIANT, DBUS_TYPE_VARIANT_AS_STRING, &inner);
        appendDeepVariant(&inner, depth - 1);
    }
    dbus_message_iter_close_container(to, &inner);
}

// What a hostile program on the bus can send at once: floods of calls and signals, arguments of
// megabytes or hundreds of thousands of elements, containers nested as deep as the bus lets them,
// calls whose caller leaves before the answer. The program answers the next call at once, and
// lives.
TEST_F(DBusCallersEndToEnd, FloodsHugeAndDeepArgumentsLeaveTheProgramAnswering) {
    const std::string item = itemService.toStdString();
    const std::string instance = kInstance.toStdString();
    const char* instancePath = "/dev/corvinel/quillstack";
    const char* menuInterface = "com.canonical.dbusmenu";
    // Each case gets a fresh RawCaller of its own, which is gone before the program is pinged.
    const struct {
        const char* name;
        std::function<void(RawCaller&)> send;
    } cases[] = {
        {"100000 URLs to open",
         [&](RawCaller& raw) {
             // 100000 copies of the same URL in one OpenURLs call, with the answer waited for.
             DBusMessage* message = methodCall(instance, instancePath, "dev.corvinel.quillstack", "OpenURLs");
             appendStrings(message, 100000, "quillstack:show");
             EXPECT_TRUE(raw.call(message).has_value()) << "no answer";
         }},
        {"one URL of 16 MB",
         [&](RawCaller& raw) {
             DBusMessage* message = methodCall(instance, instancePath, "dev.corvinel.quillstack", "OpenURLs");
             // One URL of 16 characters of prefix plus 16777216 of 'a'.
             appendStrings(message, 1, "quillstack:show?" + std::string(16 * 1024 * 1024, 'a'));
             EXPECT_TRUE(raw.call(message).has_value()) << "no answer";
         }},
        {"10000 show-history signals",
         [&](RawCaller& raw) {
             // Signals need no reply, so these are only queued and then flushed, and the case
             // never waits for the program.
             for (int i = 0; i < 10000; ++i)
                 raw.send(dbus_message_new_signal(instancePath, "dev.corvinel.quillstack", "showHistory"));
             raw.flush();
         }},
        {"10000 show-history calls unanswered",
         [&](RawCaller& raw) {
             // These calls expect replies that are never read. The caller's connection closes at
             // the end of the scope, before the replies can come.
             for (int i = 0; i < 10000; ++i)
                 raw.send(methodCall(instance, instancePath, "dev.corvinel.quillstack", "ShowHistory"));
             raw.flush();
         }},
        {"10000 toggles unanswered",
         [&](RawCaller& raw) {
             for (int i = 0; i < 10000; ++i)
                 raw.send(methodCall(instance, instancePath, "dev.corvinel.quillstack", "ToggleMonitoring"));
             raw.flush();
         }},
        {"a million menu ids and 100000 property names",
         [&](RawCaller& raw) {
             // One call carries a million ids, all 1, and 100000 names, all "label".
             DBusMessage* message = methodCall(item, "/MenuBar", menuInterface, "GetGroupProperties");
             DBusMessageIter arguments;
             dbus_message_iter_init_append(message, &arguments);
             appendNumbers(&arguments, 1000000, 1);
             appendPropertyNames(&arguments, 100000);
             EXPECT_TRUE(raw.call(message).has_value()) << "no answer";
         }},
        {"a million menus about to show",
         [&](RawCaller& raw) {
             DBusMessage* message = methodCall(item, "/MenuBar", menuInterface, "AboutToShowGroup");
             DBusMessageIter arguments;
             dbus_message_iter_init_append(message, &arguments);
             appendNumbers(&arguments, 1000000, 0);
             EXPECT_TRUE(raw.call(message).has_value()) << "no answer";
         }},
        {"100000 events for no item",
         [&](RawCaller& raw) {
             DBusMessage* message = methodCall(item, "/MenuBar", menuInterface, "EventGroup");
             DBusMessageIter arguments;
             DBusMessageIter events;
             dbus_message_iter_init_append(message, &arguments);
             // The array is opened with the element signature "(isvu)". The ids run from 100000 to
             // 199999, each with "clicked", a variant holding 1 and a time of 0.
             dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "(isvu)", &events);
             for (int i = 0; i < 100000; ++i) {
                 DBusMessageIter event;
                 dbus_message_iter_open_container(&events, DBUS_TYPE_STRUCT, nullptr, &event);
                 const dbus_int32_t id = 100000 + i;
                 const char* kind = "clicked";
                 const dbus_uint32_t time = 0;
                 dbus_message_iter_append_basic(&event, DBUS_TYPE_INT32, &id);
                 dbus_message_iter_append_basic(&event, DBUS_TYPE_STRING, &kind);
                 appendDeepVariant(&event, 1);
                 dbus_message_iter_append_basic(&event, DBUS_TYPE_UINT32, &time);
                 dbus_message_iter_close_container(&events, &event);
             }
             dbus_message_iter_close_container(&arguments, &events);
             EXPECT_TRUE(raw.call(message).has_value()) << "no answer";
         }},
        {"a layout asked for every property, 100000 times over",
         [&](RawCaller& raw) {
             DBusMessage* message = methodCall(item, "/MenuBar", menuInterface, "GetLayout");
             DBusMessageIter arguments;
             dbus_message_iter_init_append(message, &arguments);
             const dbus_int32_t parent = 0;
             // A depth of -1 asks for every level below the root. Together with 100000 property
             // names, that makes the largest layout request sent.
             const dbus_int32_t depth = -1;
             dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &parent);
             dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &depth);
             appendPropertyNames(&arguments, 100000);
             EXPECT_TRUE(raw.call(message).has_value()) << "no answer";
         }},
        {"variants nested 31 deep",
         [&](RawCaller& raw) {
             // Each target gets "x", "x" and then a variant 31 levels deep. That is "ssv", the
             // right signature for Set, but wrong for Event, which takes "isvu". Only an answer of
             // some kind is required.
             for (const auto& [service, path, interface, member] :
                  {std::tuple{item, "/MenuBar", menuInterface, "Event"},
                   std::tuple{item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Set"},
                   std::tuple{instance, instancePath, "org.freedesktop.DBus.Properties", "Set"}}) {
                 DBusMessage* message = methodCall(service, path, interface, member);
                 DBusMessageIter arguments;
                 dbus_message_iter_init_append(message, &arguments);
                 const char* text = "x";
                 dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &text);
                 dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &text);
                 appendDeepVariant(&arguments, 31);
                 EXPECT_TRUE(raw.call(message).has_value()) << "no answer";
             }
         }},
        {"10000 properties read",
         [&](RawCaller& raw) {
             // 10000 GetAll calls go out without waiting for any answer.
             for (int i = 0; i < 10000; ++i) {
                 DBusMessage* message =
                     methodCall(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll");
                 const char* interface = "org.kde.StatusNotifierItem";
                 dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
                 raw.send(message);
             }
             raw.flush();
         }},
        {"10000 calls to paths that are not there",
         [&](RawCaller& raw) {
             for (int i = 0; i < 10000; ++i) {
                 // The paths run from …/0/x to …/9999/x under the instance's path.
                 const std::string path = "/dev/corvinel/quillstack/" + std::to_string(i) + "/x";
                 raw.send(methodCall(instance, path.c_str(), "dev.corvinel.quillstack", "ShowHistory"));
             }
             raw.flush();
         }},
    };
    // The timer spans both the sending and the answer to the ping that follows, and `sent` splits
    // the two. The scope closes the raw caller before the ping, so answers meant for it go to a
    // caller that has left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        {
            // A caller of its own, gone before the answers to what it did not wait for.
            RawCaller raw(quillstack.bus().address());
            ASSERT_TRUE(raw.isConnected());
            c.send(raw);
        }
        const qint64 sent = timer.elapsed();
        // Asked with this test's event loop running, which reads the program's log meanwhile.
        QDBusMessage ping = QDBusMessage::createMethodCall(kInstance, QString::fromLatin1(instancePath),
                                                           kProperties, QStringLiteral("GetAll"));
        // The ping is an asynchronous GetAll of the instance's own properties, so qWaitFor keeps
        // the test's event loop running while it waits, up to 120 s.
        ping << kInstance;
        QDBusPendingCall pending = caller().asyncCall(ping, 120000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 120000));
        // The timings are printed for the log. The only bound on them is the 10 s limit checked
        // after this.
        std::printf("%s: sent in %lld ms, answered %lld ms later\n", c.name, qint64(sent),
                    timer.elapsed() - sent);
        ASSERT_FALSE(pending.isError())
            << qPrintable(pending.error().message()) << qPrintable(quillstack.log().right(3000));
        // Generous: before, the program took minutes or never answered.
        EXPECT_LT(timer.elapsed() - sent, 10000);
        // The process must still be running after each case, so a later case never runs against a
        // program that has already gone.
        ASSERT_EQ(quillstack.process().state(), QProcess::Running)
            << qPrintable(quillstack.log().right(3000));
    }
}

// Calls of the right signature that name what is not there: an item the menu does not have, a
// property nobody set, an interface of another object. Each is answered: with the value, or with
// an error that says what is missing.
TEST_F(DBusCallersEndToEnd, AskedForWhatIsNotThereTheObjectsAnswerWithAnError) {
    // An empty error means a normal reply is expected. An empty service means the call goes to the
    // item's bus name.
    struct Case {
        const char* name;
        QString path;
        QString interface;
        const char* method;
        QVariantList arguments;
        // The error's name, or empty for a reply.
        QString error{};
        // The item's, unless another is named.
        QString service{};
    };
    const QString instancePath = QStringLiteral("/dev/corvinel/quillstack");
    const QString menu = QStringLiteral("/MenuBar");
    const QString itemPath = QStringLiteral("/StatusNotifierItem");
    const QString invalidArgs = QString::fromLatin1(kInvalidArgs);
    const QList<Case> cases = {
        {"the root's own property",
         menu,
         kMenuInterface,
         "GetProperty",
         {0, QStringLiteral("children-display")}},
        {"the root has no label",
         menu,
         kMenuInterface,
         "GetProperty",
         {0, QStringLiteral("label")},
         invalidArgs},
        {"an entry's label", menu, kMenuInterface, "GetProperty", {1, QStringLiteral("label")}},
        {"an unknown property",
         menu,
         kMenuInterface,
         "GetProperty",
         {1, QStringLiteral("no-such")},
         invalidArgs},
        {"no such item", menu, kMenuInterface, "GetProperty", {999, QStringLiteral("label")}, invalidArgs},
        {"a negative item", menu, kMenuInterface, "GetProperty", {-1, QStringLiteral("label")}, invalidArgs},
        {"the lowest item",
         menu,
         kMenuInterface,
         "GetProperty",
         {INT_MIN, QStringLiteral("label")},
         invalidArgs},
        {"an event for no item",
         menu,
         kMenuInterface,
         "Event",
         {-5, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}},
        {"a submenu that is not there", menu, kMenuInterface, "AboutToShow", {12345}},
        {"a layout below no item", menu, kMenuInterface, "GetLayout", {-7, -1, QStringList()}},
        {"the item's property", itemPath, kProperties, "Get", {kItemInterface, QStringLiteral("ItemIsMenu")}},
        {"another interface's property",
         itemPath,
         kProperties,
         "Get",
         {QStringLiteral("org.example.Other"), QStringLiteral("Id")},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface")},
        {"an unknown property of the item",
         itemPath,
         kProperties,
         "Get",
         {kItemInterface, QStringLiteral("NoSuch")},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty")},
        {"a property written",
         itemPath,
         kProperties,
         "Set",
         {kItemInterface, QStringLiteral("Status"), QVariant::fromValue(QDBusVariant(QStringLiteral("x")))},
         QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly")},
        {"every menu property", menu, kProperties, "GetAll", {kMenuInterface}},
        {"an unknown method",
         menu,
         kMenuInterface,
         "Explode",
         {},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")},
        {"an unknown method of the item",
         itemPath,
         kItemInterface,
         "Explode",
         {},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")},
        {"an unknown method of the instance",
         instancePath,
         kInstance,
         "Explode",
         {},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
         kInstance},
        {"the instance's properties", instancePath, kProperties, "GetAll", {kInstance}, {}, kInstance},
        {"a property of the instance",
         instancePath,
         kProperties,
         "Get",
         {kInstance, QStringLiteral("Paused")},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
         kInstance},
        {"another interface of the instance",
         instancePath,
         kProperties,
         "GetAll",
         {QStringLiteral("org.example.Other")},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
         kInstance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that name no service are sent to the item's bus name, which the watcher reported.
        QDBusMessage message = QDBusMessage::createMethodCall(c.service.isEmpty() ? itemService : c.service,
                                                              c.path, c.interface, QLatin1String(c.method));
        message.setArguments(c.arguments);
        const QDBusMessage answer = caller().call(message, QDBus::Block, 20000);
        // A missing answer is fatal. Otherwise the kind of answer, and for errors the error's
        // name, is compared with the case.
        ASSERT_NE(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NoReply")) << "no answer";
        if (c.error.isEmpty()) {
            EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << qPrintable(answer.errorMessage());
        } else {
            EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(answer.errorName(), c.error) << qPrintable(answer.errorMessage());
        }
    }
    // Every object, and the folders above them, describe themselves.
    for (const auto& [service, path, expected] :
         {std::tuple{itemService, itemPath, kItemInterface}, std::tuple{itemService, menu, kMenuInterface},
          std::tuple{kInstance, instancePath, kInstance},
          std::tuple{kInstance, QStringLiteral("/dev/corvinel"), QStringLiteral("quillstack")}}) {
        SCOPED_TRACE(path.toStdString());
        // Besides the three objects, the parent of the instance's path is introspected, and its
        // description must name the next part of that path.
        const QDBusMessage introspection =
            caller().call(QDBusMessage::createMethodCall(
                              service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                              QStringLiteral("Introspect")),
                          QDBus::Block, 20000);
        ASSERT_EQ(introspection.type(), QDBusMessage::ReplyMessage)
            << qPrintable(introspection.errorMessage());
        EXPECT_TRUE(introspection.arguments().value(0).toString().contains(expected));
    }
    // Every case above must be answered without the process going away.
    EXPECT_EQ(quillstack.process().state(), QProcess::Running) << qPrintable(quillstack.log());
}

// A panel whose watcher refuses the item, there when the program starts (so Qt's own icon would be
// an item too): the program says so, with the panel's reason kept to printable characters (any
// program may own the watcher's name), once it has given a tray time to appear, and not that the
// desktop has no tray.
TEST(RefusedStatusIcon, TheProgramSaysThatThePanelRefusedIt) {
    // Unlike the fixture, the refusing watcher is up before the program starts.
    RunningQuillstack quillstack;
    QThread watcherThread;
    watcherThread.start();
    auto watcher = std::make_unique<StatusNotifierWatcher>(
        QDBusConnection::connectToBus(quillstack.bus().address(), QStringLiteral("refusing")),
        QStringLiteral("no room\nin this panel\x1b[2J"));
    ASSERT_TRUE(watcher->isRegistered());
    watcher->moveToThread(&watcherThread);
    ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());
    // The whole line must match, including the closing promise, so a change in wording breaks this
    // check.
    const QString refused = QStringLiteral("Quillstack: the panel refused the status icon (no room?in this "
                                           "panel?[2J); the icon will appear when a system tray takes it.\n");
    // The wait is 30 s because the line comes only after the program has given a tray time to
    // appear.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains(refused); }, 30000))
        << qPrintable(quillstack.log());
    EXPECT_FALSE(quillstack.log().contains(QStringLiteral("this desktop has no system tray")));
    // A refused item must not end up among the watcher's items.
    EXPECT_TRUE(watcher->items().isEmpty());
    // The same order as the fixture's TearDown: stop the thread, destroy the watcher, then drop
    // its named connection.
    watcherThread.quit();
    watcherThread.wait();
    watcher.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("refusing"));
}

} // namespace
