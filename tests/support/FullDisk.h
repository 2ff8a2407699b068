#pragma once
// A small disk of a test's own, filled up: a tmpfs mounted over a temporary folder (mounting needs
// root; a test skips itself where it cannot), unmounted when the object goes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

class FullDisk {
public:
    FullDisk() {
        QDir().mkpath(path());
        m_mounted = ::geteuid() == 0 && run("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", path()});
    }
    ~FullDisk() {
        if (m_mounted)
            run("umount", {path()});
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Whether the disk could be made; a test skips itself when not.
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_folder.filePath(QStringLiteral("disk")); }

    // Takes every byte left, so the next write of any size fails.
    void fill() const {
        QFile filler(path() + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        for (const qsizetype size : {64 * 1024, 4096, 1}) {
            const QByteArray chunk(size, 'f');
            while (filler.write(chunk) == chunk.size()) {
            }
        }
    }

private:
    static bool run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir m_folder;
    bool m_mounted = false;
};
