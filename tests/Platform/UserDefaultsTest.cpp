/*
 * Tests for UserDefaults, each on its own settings file. Stored values keep their JSON types when
 * the file is reopened, and the file is unreadable to group and others. On a full disk a refused
 * write leaves the file's bytes unchanged. Registered defaults are read but never saved. An
 * unreadable file is kept as "<path>.corrupt" and its values are not loaded.
 */
#include <Platform/UserDefaults.h>

#include "FullDisk.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Platform::UserDefaults;

namespace {
// Yields an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(UserDefaults, StoredValuesKeepTheirTypesAcrossReopen) {
    QTemporaryDir dir;
    // The "quillstack" folder does not exist yet, so these writes pass only if it gets created.
    const QString path = dir.filePath("quillstack/settings.json");
    {
        UserDefaults d(path);
        ASSERT_TRUE(d.setValue("flag", false));
        ASSERT_TRUE(d.setValue("limit", 50));
        ASSERT_TRUE(d.setValue("list", QJsonArray()));
        ASSERT_TRUE(d.setValue("name", "pl"));
    }
    UserDefaults d(path);
    EXPECT_TRUE(d.value("flag").isBool());
    EXPECT_FALSE(d.boolValue("flag", true));
    EXPECT_EQ(d.intValue("limit"), 50);
    ASSERT_TRUE(d.stringList("list").has_value());
    EXPECT_TRUE(d.stringList("list")->isEmpty());
    EXPECT_FALSE(d.stringList("absent").has_value());
    EXPECT_EQ(d.stringValue("name"), "pl");
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

// On a full disk a change is refused and the settings file keeps what it held.
TEST(UserDefaults, AFullDiskLeavesTheFileAsItWas) {
    const FullDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (it needs root)";
    const QString path = disk.path() + "/settings.json";
    {
        UserDefaults d(path);
        ASSERT_TRUE(d.setValue("name", "kept"));
        // Taken after the first successful write, so the refused write must leave exactly these
        // bytes.
        const QByteArray before = readAll(path);
        disk.fill();
        EXPECT_FALSE(d.setValue("name", QString(8192, u'x')));
        EXPECT_EQ(readAll(path), before);
    }
    // A fresh instance reads the file itself, so this checks the disk rather than memory.
    EXPECT_EQ(UserDefaults(path).stringValue("name"), "kept");
}

TEST(UserDefaults, RegisteredDefaultsAreReadButNeverWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    UserDefaults d(path);
    d.registerDefaults({{"historyLimit", 200}});
    EXPECT_EQ(d.intValue("historyLimit"), 200);
    EXPECT_FALSE(d.hasStoredValue("historyLimit"));
    ASSERT_TRUE(d.setValue("other", true));
    // Writing another key rewrites the file, and the registered default must still be absent from
    // it.
    EXPECT_FALSE(readAll(path).contains("historyLimit"));
    ASSERT_TRUE(d.setValue("historyLimit", 20));
    EXPECT_EQ(d.intValue("historyLimit"), 20);
    ASSERT_TRUE(d.remove("historyLimit"));
    // Once the stored value is removed, the registered default is read again.
    EXPECT_EQ(d.intValue("historyLimit"), 200);
}

TEST(UserDefaults, CorruptFileIsKeptAsideAndNotOverwritten) {
    // Malformed JSON, a JSON array where an object is expected, and raw non-text bytes.
    const std::vector<QByteArray> bad = {"{not json", "[1,2]", QByteArray("\xff\xfe\x00", 3)};
    for (const QByteArray& content : bad) {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Only the constructor's output is captured, since the warning comes while loading.
        testing::internal::CaptureStderr();
        UserDefaults d(path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("could not be read"), std::string::npos) << err;
        EXPECT_EQ(readAll(path + ".corrupt"), content);
        EXPECT_TRUE(d.storedValues().isEmpty());
        ASSERT_TRUE(d.setValue("k", 1));
        // Checked again after a save, so saving must not overwrite the kept copy.
        EXPECT_EQ(readAll(path + ".corrupt"), content);
    }
}
