#include "EarlyHandOver.h"

#include "BusNames.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <memory>

namespace Platform {

namespace {

// As long as a call of the ordinary hand-over may take.
constexpr int kCallTimeoutMs = 5000;

struct ConnectionCloser {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// What the running instance answered to one call.
struct CallResult {
    HandOverResult result = HandOverResult::Failed;
    // The reply's first argument when it is a boolean (the toggle of monitoring answers with one).
    std::optional<bool> answer;
};

// What a call carries: nothing, an array of strings, or one string.
struct Arguments {
    const std::span<const char* const>* strings = nullptr;
    const char* string = nullptr;
};

// A call of `method` with its arguments; empty when it cannot be built.
Message methodCall(const char* method, Arguments given) {
    const std::span<const char* const>* strings = given.strings;
    Message message(
        dbus_message_new_method_call(BusNames::service, BusNames::objectPath, BusNames::interface, method));
    if (!message)
        return {};
    // Only a running instance may answer; the bus starts nothing for us.
    dbus_message_set_auto_start(message.get(), false);
    if (strings) {
        DBusMessageIter arguments;
        DBusMessageIter array;
        dbus_message_iter_init_append(message.get(), &arguments);
        if (!dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING,
                                              &array))
            return {};
        for (const char* value : *strings) {
            if (!dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &value)) {
                dbus_message_iter_abandon_container(&arguments, &array);
                return {};
            }
        }
        if (!dbus_message_iter_close_container(&arguments, &array))
            return {};
    }
    if (given.string &&
        !dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &given.string, DBUS_TYPE_INVALID))
        return {};
    return message;
}

// Whether an instance owns the name; false also when the bus cannot say.
bool nameOwned(DBusConnection* connection) {
    DBusError error;
    dbus_error_init(&error);
    const bool owned = dbus_bus_name_has_owner(connection, BusNames::service, &error);
    dbus_error_free(&error);
    return owned;
}

// Calls `method` and waits for the answer.
CallResult call(DBusConnection* connection, const char* method, Arguments arguments) {
    const Message message = methodCall(method, arguments);
    if (!message)
        return {};
    DBusError error;
    dbus_error_init(&error);
    Message reply(
        dbus_connection_send_with_reply_and_block(connection, message.get(), kCallTimeoutMs, &error));
    CallResult result;
    if (dbus_error_is_set(&error)) {
        // Without auto-start the bus says the name has no owner (older buses: no service for it).
        if (dbus_error_has_name(&error, DBUS_ERROR_NAME_HAS_NO_OWNER) ||
            dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN))
            result.result = HandOverResult::NotRunning;
        // No answer in time, or the owner left without one. An instance that still owns the name
        // has the call and may yet carry it out; one that has gone has not.
        else if (dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) ||
                 dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT))
            result.result = nameOwned(connection) ? HandOverResult::NoAnswer : HandOverResult::Failed;
        else
            result.result = HandOverResult::Failed;
    } else if (reply) {
        result.result = HandOverResult::Delivered;
        DBusMessageIter values;
        if (dbus_message_iter_init(reply.get(), &values) &&
            dbus_message_iter_get_arg_type(&values) == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t value = false;
            dbus_message_iter_get_basic(&values, &value);
            result.answer = value != 0;
        }
    }
    dbus_error_free(&error);
    return result;
}

// Sends `method` without waiting for, or asking for, an answer.
void post(DBusConnection* connection, const char* method, Arguments arguments) {
    const Message message = methodCall(method, arguments);
    if (!message)
        return;
    dbus_message_set_no_reply(message.get(), true);
    dbus_connection_send(connection, message.get(), nullptr);
}

} // namespace

HandOverReport handOverEarly(bool showHistory, std::span<const char* const> urls,
                             std::span<const InstanceCommand> commands, const char* shortcut) {
    HandOverReport report;
    if (!showHistory && urls.empty() && commands.empty() && !shortcut)
        return report;
    // libdbus ends the process on a string that is not UTF-8; such an argument goes the long way,
    // where Qt reads it.
    const auto utf8 = [](const char* text) {
        return dbus_validate_utf8(text, nullptr);
    };
    if (!std::all_of(urls.begin(), urls.end(), utf8) || (shortcut && !utf8(shortcut)))
        return report;
    DBusError error;
    dbus_error_init(&error);
    // A private connection, so a bus connection made later in this process is its own.
    std::unique_ptr<DBusConnection, ConnectionCloser> connection(
        dbus_bus_get_private(DBUS_BUS_SESSION, &error));
    dbus_error_free(&error);
    if (!connection)
        return report;
    dbus_connection_set_exit_on_disconnect(connection.get(), false);
    // No separate question whether an instance runs: without one the bus answers the first call
    // with an error at once, and nothing more is sent. The same order as the ordinary hand-over.
    report.result = HandOverResult::Delivered;
    // Sends one part, unless the bus has said that nothing runs. Once the instance has left a part
    // unanswered, the later parts are sent without waiting: each is sent once, and all of them are
    // carried out when it wakes.
    const auto send = [&](const char* method, Arguments arguments) {
        if (report.result == HandOverResult::NotRunning)
            return CallResult{HandOverResult::NotRunning, {}};
        if (report.result == HandOverResult::NoAnswer) {
            post(connection.get(), method, arguments);
            return CallResult{HandOverResult::NoAnswer, {}};
        }
        const CallResult answer = call(connection.get(), method, arguments);
        if (answer.result != HandOverResult::Delivered)
            report.result = answer.result;
        return answer;
    };
    if (!urls.empty())
        report.urlsTaken = send(BusNames::openUrlsMethod, {&urls}).result == HandOverResult::Delivered;
    if (showHistory)
        report.showHistoryTaken = send(BusNames::showHistoryMethod, {}).result == HandOverResult::Delivered;
    if (shortcut)
        report.shortcutTaken =
            send(BusNames::pressShortcutMethod, {nullptr, shortcut}).result == HandOverResult::Delivered;
    for (const InstanceCommand command : commands) {
        const CallResult answer = send(BusNames::methodOf(command), {});
        if (answer.result != HandOverResult::Delivered)
            continue;
        report.commandsTaken.push_back(command);
        if (command == InstanceCommand::ToggleMonitoring)
            report.monitoringPaused = answer.answer;
    }
    // What was sent without waiting leaves before the connection closes.
    dbus_connection_flush(connection.get());
    return report;
}

} // namespace Platform
