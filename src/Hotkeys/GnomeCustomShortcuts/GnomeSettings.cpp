// gio before Qt: Qt's "signals" keyword would otherwise rename a member in gio's headers.
#include <gio/gio.h>

#include "Hotkeys/GnomeCustomShortcuts/GnomeSettings.h"

#include <memory>
#include <vector>

namespace Hotkeys::GnomeSettings {
namespace {

// The schemas whose keys are all key combinations, apart from the ones named in `notAccelerators`.
constexpr const char* kKeybindingSchemas[] = {
    "org.gnome.desktop.wm.keybindings",
    "org.gnome.shell.keybindings",
    "org.gnome.mutter.keybindings",
    "org.gnome.mutter.wayland.keybindings",
    mediaKeysSchema,
};

// Deleter for the Schema handle, so each schema that lookup finds is released with
// g_settings_schema_unref when its handle goes out of scope.
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;

// Searches the default schema source and its parents (the TRUE argument). The result is null when
// there is no source or no such schema, and callers read that as "not installed", so they can skip
// the schema before g_settings_new, which needs an installed one.
Schema lookup(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return Schema(source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

// True only when the key exists and its value type is exactly `type`, given as a GVariant type
// string, for example "as" for a string list. The key reference is dropped before the function
// answers.
bool hasStringKey(GSettingsSchema* schema, const char* key, const char* type) {
    if (!g_settings_schema_has_key(schema, key))
        return false;
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
    const bool matches =
        g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE(type));
    g_settings_schema_key_unref(schemaKey);
    return matches;
}

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Takes ownership of `values`: each UTF-8 string up to the null terminator is converted, then the
// array is freed. A null array gives an empty list.
QStringList fromStrv(gchar** values) {
    QStringList list;
    for (gchar** value = values; value && *value; ++value)
        list << QString::fromUtf8(*value);
    g_strfreev(values);
    return list;
}

// The accelerators a key holds: its string, or each string of its list.
void appendAccelerators(GSettings* settings, const char* key, QStringList& into) {
    // A key of any other type, such as a boolean, adds nothing. The strings from
    // g_variant_get_strv belong to the variant, so only the array is freed, and the variant is
    // unreffed last.
    GVariant* value = g_settings_get_value(settings, key);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        into << QString::fromUtf8(g_variant_get_string(value, nullptr));
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
        const gchar** strings = g_variant_get_strv(value, nullptr);
        for (const gchar** string = strings; *string; ++string)
            into << QString::fromUtf8(*string);
        g_free(strings);
    }
    g_variant_unref(value);
}

} // namespace

bool isFolder(const QString& path) {
    // For example, "/a/b/" passes, but "/a//b/" and "/a/b" do not.
    return path.startsWith(u'/') && path.endsWith(u'/') && !path.contains(QLatin1String("//"));
}

bool hasCustomShortcuts() {
    const Schema mediaKeys = lookup(mediaKeysSchema);
    const Schema custom = lookup(customKeybindingSchema);
    // Both schemas must be installed, and every key the backend reads or writes must have the type
    // these accessors use.
    return mediaKeys && custom && hasStringKey(mediaKeys.get(), customKeybindingsKey, "as") &&
           hasStringKey(custom.get(), "name", "s") && hasStringKey(custom.get(), "command", "s") &&
           hasStringKey(custom.get(), "binding", "s");
}

QStringList acceleratorsInUse(const QString& ownFolders) {
    QStringList accelerators;
    for (const char* id : kKeybindingSchemas) {
        const Schema schema = lookup(id);
        if (!schema)
            continue;
        // Made only for a schema that lookup found. It is unreffed at the end of each pass of the
        // loop.
        const std::unique_ptr<GSettings, ObjectUnref> settings(g_settings_new(id));
        gchar** keys = g_settings_schema_list_keys(schema.get());
        for (gchar** key = keys; *key; ++key) {
            // The list of custom shortcuts names folders, not keys.
            if (g_strcmp0(*key, customKeybindingsKey) != 0)
                appendAccelerators(settings.get(), *key, accelerators);
        }
        g_strfreev(keys);
    }
    // Settings requires an installed schema, so the custom shortcuts are read only when both of
    // their schemas are present.
    if (!hasCustomShortcuts())
        return accelerators;
    const Settings mediaKeys(mediaKeysSchema);
    for (const QString& folder : mediaKeys.strings(customKeybindingsKey)) {
        // A folder GSettings would refuse holds nothing the daemon could use either.
        if (folder.startsWith(ownFolders) || !isFolder(folder))
            continue;
        accelerators << Settings(customKeybindingSchema, folder).string("binding");
    }
    return accelerators;
}

// An empty path uses the schema's fixed path; any other path places a relocatable schema there.
Settings::Settings(const char* schema, const QString& path)
    : m_settings(path.isEmpty() ? g_settings_new(schema)
                                : g_settings_new_with_path(schema, path.toUtf8().constData())) {
    // `this` is the handler's user data, which is why copying is deleted: the object's address
    // must stay the one registered.
    g_signal_connect(m_settings, "changed", G_CALLBACK(&Settings::changed), this);
}

Settings::~Settings() {
    // Disconnecting before the unref keeps a GSettings that outlives this object from calling into
    // freed memory.
    g_signal_handlers_disconnect_by_data(m_settings, this);
    g_object_unref(m_settings);
}

// Trampoline from gio's signal to the handler. Changes are dropped while no handler is set.
void Settings::changed(void*, const char* key, void* self) {
    auto* settings = static_cast<Settings*>(self);
    if (settings->m_changed)
        settings->m_changed(QString::fromUtf8(key));
}

QString Settings::string(const char* key) const {
    // g_settings_get_string returns a newly allocated copy, which is freed once it has been
    // converted.
    gchar* value = g_settings_get_string(G_SETTINGS(m_settings), key);
    const QString string = QString::fromUtf8(value);
    g_free(value);
    return string;
}

void Settings::setString(const char* key, const QString& value) {
    g_settings_set_string(G_SETTINGS(m_settings), key, value.toUtf8().constData());
}

QStringList Settings::strings(const char* key) const {
    return fromStrv(g_settings_get_strv(G_SETTINGS(m_settings), key));
}

void Settings::setStrings(const char* key, const QStringList& values) {
    // The byte arrays keep the UTF-8 data alive while `pointers` refers to it. The array is
    // null-terminated, as g_settings_set_strv requires.
    std::vector<QByteArray> utf8;
    std::vector<const gchar*> pointers;
    for (const QString& value : values)
        utf8.push_back(value.toUtf8());
    for (const QByteArray& value : utf8)
        pointers.push_back(value.constData());
    pointers.push_back(nullptr);
    g_settings_set_strv(G_SETTINGS(m_settings), key, pointers.data());
}

void Settings::reset(const char* key) {
    g_settings_reset(G_SETTINGS(m_settings), key);
}

void Settings::sync() {
    // g_settings_sync flushes pending writes for every GSettings object in the process, not only
    // this one.
    g_settings_sync();
}

} // namespace Hotkeys::GnomeSettings
