// Installing and enabling Quillstack's GNOME Shell extension as the onboarding does on the user's
// word, against GNOME's real settings (dconf, read back with gsettings) in a headless GNOME Shell
// session where it is not installed yet (scripts/with-wayland-session.sh gnome): the user's copy is
// written where GNOME looks, it is enabled, and it waits for the next login, since the Shell loads
// extensions only then; a stale copy of ours is brought up to date; the user's own choices (user
// extensions switched off) are respected; a copy that cannot be written enables nothing.
#include "GnomeSession.h"

#include <Platform/Gnome/GnomeShellIntegration.h>
#include <Platform/Gnome/ShellExtension.h>
#include <Platform/Gnome/ShellExtensionSetup.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

using Platform::Gnome::ShellExtensionSetup;
using Status = Platform::ShellIntegration::Status;

constexpr int kDeadlineMs = 20000;
const QString kUuid = QStringLiteral("quillstack@corvinel.dev");
const QString kOwnCopies = QStringLiteral(QS_GNOME_EXTENSION_COPIES);

QString gsettings(const QStringList& arguments) {
    QString output;
    GnomeSession::run(QStringLiteral("gsettings"), arguments, &output);
    return output;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ShellExtensionSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GnomeSession::isGnome()) << "run under scripts/with-wayland-session.sh gnome";
        ASSERT_TRUE(home.isValid());
        // The user's data folder of this test's own; GNOME's settings are the session's.
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        gsettings({"reset", "org.gnome.shell", "disable-user-extensions"});
        gsettings(
            {"set", "org.gnome.shell", "enabled-extensions", "['quillstack-test-session@corvinel.dev']"});
        gsettings({"set", "org.gnome.shell", "disabled-extensions", QStringLiteral("['%1']").arg(kUuid)});
    }

    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedDataHome);
        gsettings({"reset", "org.gnome.shell", "disable-user-extensions"});
        gsettings(
            {"set", "org.gnome.shell", "enabled-extensions", "['quillstack-test-session@corvinel.dev']"});
        gsettings({"reset", "org.gnome.shell", "disabled-extensions"});
    }

    QString userCopy(const QString& file) const {
        return home.filePath(QStringLiteral("gnome-shell/extensions/%1/%2").arg(kUuid, file));
    }

    QTemporaryDir home;
    QByteArray savedDataHome;
};

TEST_F(ShellExtensionSetupTest, EnablingInstallsTheUsersCopyAndWaitsForTheNextLogin) {
    ASSERT_TRUE(ShellExtensionSetup::hasShellSettings());
    Platform::Gnome::ShellExtension extension(QDBusConnection::sessionBus());
    Platform::Gnome::GnomeShellIntegration integration(extension, ShellExtensionSetup(kOwnCopies));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return extension.shellMajorVersion() != 0 &&
                   extension.state() == Platform::Gnome::ShellExtension::State::absent;
        },
        kDeadlineMs));
    EXPECT_EQ(extension.shellMajorVersion(), 43);
    EXPECT_EQ(ShellExtensionSetup::installedFolder(), QString());
    EXPECT_EQ(integration.status(), Status::notEnabled);

    ASSERT_TRUE(integration.enable());
    for (const char* file : {"extension.js", "metadata.json"}) {
        const QByteArray ours =
            contents(kOwnCopies + QStringLiteral("/imports/%1/%2").arg(kUuid, QLatin1String(file)));
        ASSERT_FALSE(ours.isEmpty());
        EXPECT_EQ(contents(userCopy(QLatin1String(file))), ours) << file;
    }
    EXPECT_EQ(ShellExtensionSetup::installedFolder(), QFileInfo(userCopy("metadata.json")).path());
    EXPECT_EQ(gsettings({"get", "org.gnome.shell", "enabled-extensions"}),
              QStringLiteral("['quillstack-test-session@corvinel.dev', '%1']").arg(kUuid));
    EXPECT_EQ(gsettings({"get", "org.gnome.shell", "disabled-extensions"}), QStringLiteral("@as []"));
    EXPECT_TRUE(ShellExtensionSetup::isEnabled());
    // The Shell has not loaded it: it looks for extensions at login.
    EXPECT_EQ(extension.state(), Platform::Gnome::ShellExtension::State::absent);
    EXPECT_EQ(integration.status(), Status::waitsForLogin);

    // Enabling again changes nothing.
    ASSERT_TRUE(integration.enable());
    EXPECT_EQ(gsettings({"get", "org.gnome.shell", "enabled-extensions"}),
              QStringLiteral("['quillstack-test-session@corvinel.dev', '%1']").arg(kUuid));

    // User extensions switched off in GNOME's Extensions: not enabled, whatever the list says.
    gsettings({"set", "org.gnome.shell", "disable-user-extensions", "true"});
    EXPECT_FALSE(ShellExtensionSetup::isEnabled());
    EXPECT_EQ(integration.status(), Status::notEnabled);
}

TEST_F(ShellExtensionSetupTest, AStaleCopyOfOursIsBroughtUpToDateAndOneThatCannotBeWrittenEnablesNothing) {
    const ShellExtensionSetup setup(kOwnCopies);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userCopy("metadata.json")).path()));
    for (const char* file : {"extension.js", "metadata.json"}) {
        QFile stale(userCopy(QLatin1String(file)));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("left by an older Quillstack");
    }
    ASSERT_TRUE(setup.refreshUserCopy(43));
    EXPECT_EQ(contents(userCopy("extension.js")),
              contents(kOwnCopies + QStringLiteral("/imports/%1/extension.js").arg(kUuid)));
    // A Shell of 45 or later loads the module form.
    ASSERT_TRUE(setup.refreshUserCopy(46));
    EXPECT_EQ(contents(userCopy("extension.js")),
              contents(kOwnCopies + QStringLiteral("/module/%1/extension.js").arg(kUuid)));
    EXPECT_EQ(gsettings({"get", "org.gnome.shell", "enabled-extensions"}),
              QStringLiteral("['quillstack-test-session@corvinel.dev']"))
        << "refreshing enables nothing";

    // Without the program's own copies (a broken installation), nothing is enabled.
    QDir(home.filePath(QStringLiteral("gnome-shell"))).removeRecursively();
    QTemporaryDir empty;
    EXPECT_FALSE(ShellExtensionSetup(empty.path()).enable(43));
    EXPECT_EQ(gsettings({"get", "org.gnome.shell", "enabled-extensions"}),
              QStringLiteral("['quillstack-test-session@corvinel.dev']"));
    EXPECT_EQ(ShellExtensionSetup::installedFolder(), QString());
}

} // namespace
