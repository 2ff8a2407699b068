#pragma once

#include "PrivateSessionBus.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

// The real quillstack binary, run for one test in a home of its own (XDG config, data, cache and
// state directories in a temporary folder) on a private session bus (unless told otherwise), with its
// diagnostic log collected while the test's event loop runs. It is terminated when the object goes.
class RunningQuillstack {
public:
    RunningQuillstack();
    ~RunningQuillstack();
    RunningQuillstack(const RunningQuillstack&) = delete;
    RunningQuillstack& operator=(const RunningQuillstack&) = delete;

    // Writes `settingsJson` as the settings file, starts the binary with `arguments` and waits until
    // it has finished launching. False when it could not be started or did not finish launching;
    // log() says why.
    bool start(const QByteArray& settingsJson, const QStringList& arguments = {});
    // Starts the binary without a settings file, as on a user's first run.
    bool startFresh();
    // Another build of the command to run (an installed one): set before it starts, or later for
    // the later launches (launchAgain) alone.
    void setBinary(const QString& path) { m_binary = path; }
    // The command run: what a desktop shortcut would run too.
    const QString& binary() const { return m_binary; }
    // A command the binary is started through (the program and its arguments; the binary's path and
    // arguments follow), set before it starts: `setpriv` to run it without root's file access.
    void setLauncher(const QStringList& command) { m_launcher = command; }
    // Ends the running binary as the desktop's logout would (SIGTERM) and waits for it; it can be
    // started again in the same home afterwards. False when it did not end in time.
    bool stop();
    // Runs the binary on the test's own session bus (the desktop's, as under KWin, whose shortcut
    // service is there) instead of a private one; set before it starts.
    void useSessionBus() { m_onSessionBus = true; }
    // An environment variable for the binary, set before it starts.
    void setEnvironment(const QString& name, const QString& value) { m_extraEnvironment.insert(name, value); }

    const QString& log() const { return m_log; }
    QProcess& process() { return m_process; }
    QString homePath(const QString& relative) const { return m_home.filePath(relative); }
    // The files the running process has mapped (/proc/PID/maps), one path a line.
    QString mappedFiles() const;
    // The same for any process.
    static QString mappedFilesOf(qint64 pid);
    // The running process's child whose program file is named `fileName` (a helper it started),
    // while one runs.
    std::optional<qint64> child(const QString& fileName) const;
    const PrivateSessionBus& bus() const { return m_bus; }

    // How a later launch of the command ended.
    struct LaunchOutcome {
        // Its exit code, or -1 when it did not end in time or ended by a signal.
        int exitCode = -1;
        QString standardOutput;
        QString standardError;
    };
    // Runs the quillstack command again with `arguments`, in the same home and session, as the
    // desktop or a user would, and waits for it to end.
    LaunchOutcome launchAgain(const QStringList& arguments, int timeoutMs = 15000) const;

    // One column of the stored items, newest first, read from the history's SQLite file.
    QStringList storedValues(const QString& column) const;
    QStringList storedTexts() const { return storedValues(QStringLiteral("plainText")); }

    // The longest the program took to answer a call on its bus while `done` is false, at most
    // `timeoutMs`, in milliseconds; -1 when a call got no answer. Each call is answered on its GUI
    // thread, so this is the longest the program stopped answering its windows too.
    qint64 longestAnswerMs(const std::function<bool()>& done, int timeoutMs) const;
    // The same for `durationMs`.
    qint64 longestAnswerMs(int durationMs) const;

    // Offers `text` on the clipboard as UTF8_STRING, through xclip. False when xclip failed.
    static bool copyText(const QByteArray& text);
    // Copies `text` as copyText does and waits until the history holds it on top. False when it did
    // not get there.
    bool copyIntoHistory(const QByteArray& text) const;

private:
    bool launch(const std::optional<QByteArray>& settingsJson, const QStringList& arguments);
    // What the binary runs with: the private bus, the home's XDG directories, the diagnostic log.
    QProcessEnvironment environment() const;

    QString m_binary;
    QStringList m_launcher;
    PrivateSessionBus m_bus;
    bool m_onSessionBus = false;
    QProcessEnvironment m_extraEnvironment;
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_log;
};
