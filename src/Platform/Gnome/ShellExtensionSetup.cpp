// GIO before Qt: Qt's keywords (signals) would clash with GLib's structures.
#include <gio/gio.h>

#include "Platform/Gnome/ShellExtensionSetup.h"

#include "Platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

namespace Platform::Gnome {
namespace {

const char* const kSchema = "org.gnome.shell";
const char* const kEnabled = "enabled-extensions";
const char* const kDisabled = "disabled-extensions";
const char* const kUserExtensionsOff = "disable-user-extensions";
// The extension's files, each copied to the user's folder and compared byte for byte against ours.
const QStringList kFiles{QStringLiteral("extension.js"), QStringLiteral("metadata.json")};

struct SettingsDeleter {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};
using Settings = std::unique_ptr<GSettings, SettingsDeleter>;

Settings shellSettings() {
    // g_settings_new aborts the program on a schema that is not installed, so the schema is
    // checked first; null stands for no settings.
    if (!ShellExtensionSetup::hasShellSettings())
        return nullptr;
    return Settings(g_settings_new(kSchema));
}

QStringList strings(GSettings* settings, const char* key) {
    // The returned array belongs to the caller and is freed with g_strfreev once copied; a null
    // array yields an empty list.
    gchar** values = g_settings_get_strv(settings, key);
    QStringList list;
    for (gchar** value = values; value && *value; ++value)
        list << QString::fromUtf8(*value);
    g_strfreev(values);
    return list;
}

bool setStrings(GSettings* settings, const char* key, const QStringList& list) {
    // The UTF-8 copies live in their own vector so the pointers taken from them stay valid until
    // the call returns.
    std::vector<QByteArray> utf8;
    for (const QString& value : list)
        utf8.push_back(value.toUtf8());
    std::vector<const gchar*> values;
    for (const QByteArray& value : utf8)
        values.push_back(value.constData());
    // g_settings_set_strv takes a null-terminated array and returns false when the key cannot be
    // written.
    values.push_back(nullptr);
    return g_settings_set_strv(settings, key, values.data());
}

QString userExtensionsFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("gnome-shell/extensions/") + QLatin1String(ShellExtensionSetup::kUuid));
}

QByteArray contents(const QString& path) {
    // A missing or unreadable file gives an empty array, which callers take as no file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool ShellExtensionSetup::hasShellSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    // The lookup also searches parent sources; both list keys are required, so a schema lacking
    // either counts as no settings.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema)
        return false;
    const bool complete =
        g_settings_schema_has_key(schema, kEnabled) && g_settings_schema_has_key(schema, kDisabled);
    g_settings_schema_unref(schema);
    return complete;
}

QString ShellExtensionSetup::installedFolder() {
    QStringList folders{userExtensionsFolder()};
    const QString dataDirs =
        qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        folders << QDir(dir).filePath(QStringLiteral("gnome-shell/extensions/") + QLatin1String(kUuid));
    for (const QString& folder : folders) {
        // A folder counts as installed when it holds metadata.json, and the first match in this
        // order wins.
        if (QFile::exists(QDir(folder).filePath(QStringLiteral("metadata.json"))))
            return folder;
    }
    return {};
}

bool ShellExtensionSetup::isEnabled() {
    const Settings settings = shellSettings();
    if (!settings)
        return false;
    const QString uuid = QLatin1String(kUuid);
    // A key of older Shells; where it is absent, user extensions are on.
    GSettingsSchema* schema = nullptr;
    // g_object_get hands back a reference to the schema, released below.
    g_object_get(settings.get(), "settings-schema", &schema, nullptr);
    const bool canSwitchOff = schema && g_settings_schema_has_key(schema, kUserExtensionsOff);
    if (schema)
        g_settings_schema_unref(schema);
    if (canSwitchOff && g_settings_get_boolean(settings.get(), kUserExtensionsOff))
        return false;
    return strings(settings.get(), kEnabled).contains(uuid) &&
           !strings(settings.get(), kDisabled).contains(uuid);
}

QString ShellExtensionSetup::ownCopy(int shellMajor) const {
    return QDir(m_ownCopies).filePath(formFor(shellMajor) + u'/' + QLatin1String(kUuid));
}

bool ShellExtensionSetup::isCurrent(const QString& folder, int shellMajor) const {
    for (const QString& name : kFiles) {
        const QByteArray ours = contents(QDir(ownCopy(shellMajor)).filePath(name));
        // An empty own file makes the copy not current, so a missing own copy never passes as
        // matching.
        if (ours.isEmpty() || contents(QDir(folder).filePath(name)) != ours)
            return false;
    }
    return true;
}

bool ShellExtensionSetup::installForUser(int shellMajor) const {
    const QString folder = userExtensionsFolder();
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& name : kFiles) {
        const QByteArray bytes = contents(QDir(ownCopy(shellMajor)).filePath(name));
        QSaveFile file(QDir(folder).filePath(name));
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || commitWhole(file, bytes))
            return false;
    }
    return true;
}

bool ShellExtensionSetup::refreshUserCopy(int shellMajor) const {
    const QString folder = userExtensionsFolder();
    // Only a copy loaded from the user's folder is touched; a system copy, no copy, or an
    // identical one returns true without writing.
    if (installedFolder() != folder || isCurrent(folder, shellMajor))
        return true;
    return installForUser(shellMajor);
}

bool ShellExtensionSetup::enable(int shellMajor) const {
    const Settings settings = shellSettings();
    if (!settings)
        return false;
    const QString installed = installedFolder();
    if ((installed.isEmpty() || installed == userExtensionsFolder()) && !isCurrent(installed, shellMajor) &&
        !installForUser(shellMajor))
        return false;
    const QString uuid = QLatin1String(kUuid);
    QStringList enabled = strings(settings.get(), kEnabled);
    QStringList disabled = strings(settings.get(), kDisabled);
    bool written = true;
    // The uuid is appended only when missing, so repeated calls add no duplicates; removeAll drops
    // every listing of it from the disabled list.
    if (!enabled.contains(uuid))
        written = setStrings(settings.get(), kEnabled, enabled << uuid);
    if (written && disabled.removeAll(uuid) > 0)
        written = setStrings(settings.get(), kDisabled, disabled);
    // Flushes pending writes to the settings backend before returning.
    g_settings_sync();
    return written;
}

} // namespace Platform::Gnome
