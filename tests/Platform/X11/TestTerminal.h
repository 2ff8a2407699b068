#pragma once

// A real terminal emulator in the test session, whose shell copies everything it is given into a
// file: pasted text lands there as the terminal delivers it.
#include "TestSession.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TestSession {

class TestTerminal {
public:
    enum class Kind { xterm, xfce4Terminal };

    // Starts the terminal and waits until its window has the keyboard focus and its shell reads.
    // xfce4-terminal runs as a process of its own (--disable-server), not as a window of a shared
    // instance found on the session bus, and without GTK's accessibility bridge: the bridge asks the
    // session's accessibility bus for its address before the first window shows, and waits 25 s
    // when that bus is slow to answer, which these tests, pasting keys, never need.
    ::testing::AssertionResult start(Kind kind) {
        if (!m_dir.isValid())
            return ::testing::AssertionFailure() << "no temporary directory";
        // Non-canonical input: every byte reaches cat at once, so nothing waits for a Return, and a
        // Ctrl+V typed at the terminal arrives as the byte it is instead of being swallowed.
        const QString script = QStringLiteral("stty -icanon min 1 time 0 && : > '%1' && exec cat > '%2'")
                                   .arg(m_dir.filePath(QStringLiteral("ready")), received());
        if (kind == Kind::xterm)
            m_process =
                std::make_unique<Child>(QStringLiteral("xterm"), QStringList{"-e", "sh", "-c", script});
        else
            m_process = std::make_unique<Child>(QStringLiteral("xfce4-terminal"),
                                                QStringList{"--disable-server", "-x", "sh", "-c", script},
                                                QStringList{QStringLiteral("NO_AT_BRIDGE=1")});
        const qint64 pid = m_process->process().processId();
        if (pid <= 0)
            return ::testing::AssertionFailure() << "the terminal did not start";
        Child search(QStringLiteral("xdotool"),
                     {"search", "--sync", "--onlyvisible", "--pid", QString::number(pid)});
        const auto found = search.waitForLine(QString(), 20000);
        if (!found || found->toUInt() == 0)
            return ::testing::AssertionFailure() << "no window of the terminal appeared; " << state();
        window = found->toUInt();
        if (!waitForInputFocus(window))
            return ::testing::AssertionFailure()
                   << "the terminal's window did not get the focus; " << state();
        if (!waitUntil([&] { return QFile::exists(m_dir.filePath(QStringLiteral("ready"))); }, 20000))
            return ::testing::AssertionFailure() << "the terminal's shell did not start; " << state();
        return ::testing::AssertionSuccess();
    }

    // The file the shell writes what it is given to.
    QString received() const { return m_dir.filePath(QStringLiteral("received")); }

    // Waits until the shell has been given exactly `text`; on failure, says what it was given.
    ::testing::AssertionResult receives(const QByteArray& text, int timeoutMs = 15000) {
        QByteArray content;
        const bool arrived = waitUntil(
            [&] {
                QFile file(received());
                content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                return content == text;
            },
            timeoutMs);
        if (arrived)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the terminal's shell was given \""
               << content.left(200).toPercentEncoding(" /'|=").constData() << '"';
    }

    quint32 window = 0;

private:
    // Whether the terminal still runs, and what it said, for failure messages.
    std::string state() {
        QProcess& process = m_process->process();
        const QString status = process.state() == QProcess::NotRunning
                                   ? QStringLiteral("it ended with status %1").arg(process.exitCode())
                                   : QStringLiteral("it still runs");
        return (status + QStringLiteral(", its errors: ") +
                QString::fromLocal8Bit(process.readAllStandardError().right(2000)))
            .toStdString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Child> m_process;
};

} // namespace TestSession
