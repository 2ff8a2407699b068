#include <Platform/UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <unistd.h>

using Platform::UserDefaults;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(UserDefaults, StoredValuesKeepTheirTypesAcrossReopen) {
    QTemporaryDir dir;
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

// On a full disk a change is refused and the settings file keeps what it held (a small tmpfs of its
// own, which needs root to mount).
TEST(UserDefaults, AFullDiskLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString disk = dir.filePath("disk");
    QDir().mkpath(disk);
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    if (::geteuid() != 0 || !run("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", disk}))
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (it needs root)";
    const std::unique_ptr<const QString, std::function<void(const QString*)>> mounted(
        &disk, [&](const QString* where) { run("umount", {*where}); });
    const QString path = disk + "/settings.json";
    {
        UserDefaults d(path);
        ASSERT_TRUE(d.setValue("name", "kept"));
        const QByteArray before = readAll(path);
        QFile filler(disk + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (const qsizetype size : {64 * 1024, 4096}) {
            const QByteArray chunk(size, 'f');
            while (filler.write(chunk) == chunk.size()) {
            }
        }
        EXPECT_FALSE(d.setValue("name", QString(8192, u'x')));
        EXPECT_EQ(readAll(path), before);
    }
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
    EXPECT_FALSE(readAll(path).contains("historyLimit"));
    ASSERT_TRUE(d.setValue("historyLimit", 20));
    EXPECT_EQ(d.intValue("historyLimit"), 20);
    ASSERT_TRUE(d.remove("historyLimit"));
    EXPECT_EQ(d.intValue("historyLimit"), 200);
}

TEST(UserDefaults, CorruptFileIsKeptAsideAndNotOverwritten) {
    const std::vector<QByteArray> bad = {"{not json", "[1,2]", QByteArray("\xff\xfe\x00", 3)};
    for (const QByteArray& content : bad) {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        testing::internal::CaptureStderr();
        UserDefaults d(path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("could not be read"), std::string::npos) << err;
        EXPECT_EQ(readAll(path + ".corrupt"), content);
        EXPECT_TRUE(d.storedValues().isEmpty());
        ASSERT_TRUE(d.setValue("k", 1));
        EXPECT_EQ(readAll(path + ".corrupt"), content);
    }
}
