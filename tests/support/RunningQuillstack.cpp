/*
 * Runs the program under test for one test and inspects it. The constructor feeds the child's
 * standard error into m_log. launch() prepares the temporary home and environment, then waits
 * until m_log shows a launch marker. The other helpers read the process through /proc, its SQLite
 * history file, the clipboard through xclip and timed D-Bus calls. m_log grows only while the
 * event loop runs, so waits that rely on it use QTest::qWaitFor, while the destructor and
 * launchAgain use blocking waits.
 */
#include "RunningQuillstack.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest/QTest>

namespace {

constexpr int kLaunchTimeoutMs = 15000;
// Bounds each blocking wait in the destructor and the wait after a timed-out relaunch is killed.
constexpr int kTerminateTimeoutMs = 5000;

} // namespace

RunningQuillstack::RunningQuillstack() : m_binary(QStringLiteral(QS_QUILLSTACK_BINARY)) {
    // The launch marker that launch() looks for is found in this text, so the program's log must
    // reach standard error.
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_log += QString::fromUtf8(m_process.readAllStandardError()); });
    // A test that finds the program gone says how it went.
    QObject::connect(&m_process, &QProcess::finished, [this](int exitCode, QProcess::ExitStatus status) {
        // Output still buffered is read first, so the program's last lines come before the
        // harness's note.
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        // The wording depends on the exit status; the number is whatever QProcess reports as the
        // exit code.
        m_log += status == QProcess::CrashExit
                     ? QStringLiteral("[test harness: the program was ended by signal %1]\n").arg(exitCode)
                     : QStringLiteral("[test harness: the program ended with exit code %1]\n").arg(exitCode);
    });
}

// The wait runs the event loop, so the finished handler still appends its note to the log.
bool RunningQuillstack::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, kLaunchTimeoutMs);
}

// No event loop here: blocking waits, with SIGKILL when SIGTERM is not enough within the limit.
RunningQuillstack::~RunningQuillstack() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(kTerminateTimeoutMs))
        m_process.kill();
    m_process.waitForFinished(kTerminateTimeoutMs);
}

bool RunningQuillstack::start(const QByteArray& settingsJson, const QStringList& arguments) {
    return launch(settingsJson, arguments);
}

// With no settings JSON, no settings file is written, although launch() still creates the config
// folder.
bool RunningQuillstack::startFresh() {
    return launch(std::nullopt, {});
}

QProcessEnvironment RunningQuillstack::environment() const {
    // On the session bus the test's whole environment is inherited; otherwise m_bus supplies the
    // private bus's environment.
    QProcessEnvironment env = m_onSessionBus ? QProcessEnvironment::systemEnvironment() : m_bus.environment();
    // homePath("data") is the temporary folder plus "data", the same root that storedValues reads
    // the history file from.
    env.insert("XDG_CONFIG_HOME", homePath("config"));
    env.insert("XDG_DATA_HOME", homePath("data"));
    env.insert("XDG_CACHE_HOME", homePath("cache"));
    env.insert("XDG_STATE_HOME", homePath("state"));
    // Turns on the program's debug categories, which is where the launch marker comes from.
    env.insert("QT_LOGGING_RULES", "quillstack.*.debug=true");
    // English, whatever the developer's locale, unless a test asks for another.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(variable));
    // LC_ALL, LC_MESSAGES and LANGUAGE were removed above because they take precedence over LANG.
    env.insert("LANG", "C.UTF-8");
    // Applied last, so a test's own value (a different LANG, say) wins over everything set above.
    for (const QString& name : m_extraEnvironment.keys())
        env.insert(name, m_extraEnvironment.value(name));
    return env;
}

RunningQuillstack::LaunchOutcome RunningQuillstack::launchAgain(const QStringList& arguments,
                                                                int timeoutMs) const {
    QProcess later;
    later.setProcessEnvironment(environment());
    later.start(m_binary, arguments);
    LaunchOutcome outcome;
    // The instance that answers is another process: nothing here needs the event loop meanwhile.
    if (!later.waitForFinished(timeoutMs)) {
        later.kill();
        later.waitForFinished(kTerminateTimeoutMs);
    } else if (later.exitStatus() == QProcess::NormalExit) {
        outcome.exitCode = later.exitCode();
    }
    // Read even after a kill, so a partial output is still seen.
    outcome.standardOutput = QString::fromUtf8(later.readAllStandardOutput());
    outcome.standardError = QString::fromUtf8(later.readAllStandardError());
    return outcome;
}

bool RunningQuillstack::launch(const std::optional<QByteArray>& settingsJson, const QStringList& arguments) {
    const QString& binary = m_binary;
    // All three are needed: a bus to run on, a home, and an existing binary; the log line says
    // which was missing.
    if ((!m_bus.isRunning() && !m_onSessionBus) || !m_home.isValid() || !QFile::exists(binary)) {
        m_log += QStringLiteral("cannot start %1: private bus %2, home %3\n")
                     .arg(binary, m_bus.isRunning() ? "up" : "down", m_home.isValid() ? "made" : "missing");
        return false;
    }
    const QProcessEnvironment env = environment();
    // Created in advance so that opening the settings file for writing can succeed.
    QDir().mkpath(homePath("config/quillstack"));
    // On the desktop's own bus the program belongs to the session's user, whose GNOME settings
    // (dconf, read from the config folder, written through the bus) are the session's.
    const QString desktopSettings =
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("dconf"));
    // The link is made only when nothing is there, so a second launch in the same home keeps the
    // first link.
    if (m_onSessionBus && qEnvironmentVariable("QS_WAYLAND_COMPOSITOR") == QLatin1String("gnome") &&
        !QFileInfo::exists(homePath("config/dconf")))
        QFile::link(desktopSettings, homePath("config/dconf"));
    if (settingsJson) {
        QFile settings(homePath("config/quillstack/settings.json"));
        // A short write fails the launch just as a failed open does.
        if (!settings.open(QIODevice::WriteOnly) || settings.write(*settingsJson) != settingsJson->size()) {
            m_log += QStringLiteral("cannot write the settings file\n");
            return false;
        }
    }
    m_process.setProcessEnvironment(env);
    // A binary started again in the same home finishes its own launch.
    const qsizetype launchesBefore = m_log.count(QStringLiteral("launch finished"));
    // With a launcher {"setpriv", "--x"}, the command becomes setpriv --x <binary> <arguments>.
    if (m_launcher.isEmpty())
        m_process.start(binary, arguments);
    else
        m_process.start(m_launcher.first(), m_launcher.mid(1) + QStringList{binary} + arguments);
    return QTest::qWaitFor([&] { return m_log.count(QStringLiteral("launch finished")) > launchesBefore; },
                           kLaunchTimeoutMs);
}

// Empty when no process is running.
QString RunningQuillstack::mappedFiles() const {
    if (m_process.state() != QProcess::Running)
        return {};
    return mappedFilesOf(m_process.processId());
}

QString RunningQuillstack::mappedFilesOf(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // A maps line names its file from the first '/'; anonymous mappings have none and are
        // skipped, and a file mapped several times is listed once, where it first appears.
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && !files.contains(QString::fromUtf8(line.mid(path))))
            files << QString::fromUtf8(line.mid(path));
    }
    return files.join(u'\n');
}

// Scans each thread's children file, since a helper may be the child of any thread, and matches
// the base name of the child's executable; the first match wins.
std::optional<qint64> RunningQuillstack::child(const QString& fileName) const {
    if (m_process.state() != QProcess::Running)
        return std::nullopt;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(m_process.processId()));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        // The list is separated by spaces and ends in one, so the empty token it yields is
        // ignored.
        for (const QByteArray& pid : children.readAll().split(' ')) {
            const QString program =
                QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(pid)));
            if (!pid.isEmpty() && QFileInfo(program).fileName() == fileName)
                return pid.toLongLong();
        }
    }
    return std::nullopt;
}

QStringList RunningQuillstack::storedValues(const QString& column) const {
    QStringList values;
    {
        // A named connection leaves the default connection alone. The inner scope destroys db and
        // query before removeDatabase, which Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(homePath("data/Quillstack/history.sqlite"));
        if (db.open()) {
            QSqlQuery query(
                QStringLiteral("SELECT %1 FROM ClipboardItem ORDER BY createdAt DESC").arg(column), db);
            // A missing file or a failed query gives an empty list.
            while (query.next())
                values << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return values;
}

bool RunningQuillstack::copyText(const QByteArray& text) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "UTF8_STRING"});
    xclip.write(text);
    // Closing stdin tells xclip the text is complete.
    xclip.closeWriteChannel();
    return xclip.waitForFinished(5000) && xclip.exitStatus() == QProcess::NormalExit && xclip.exitCode() == 0;
}

bool RunningQuillstack::copyIntoHistory(const QByteArray& text) const {
    // value(0) is an empty string on an empty history, so the wait keeps polling until the text is
    // newest or 10 s pass.
    return copyText(text) &&
           QTest::qWaitFor([&] { return storedTexts().value(0) == QString::fromUtf8(text); }, 10000);
}

qint64 RunningQuillstack::longestAnswerMs(const std::function<bool()>& done, int timeoutMs) const {
    // A separate named connection to m_bus's address times the program's answers to GetAll on its
    // own properties.
    QDBusConnection connection = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("pinger"));
    qint64 longest = 0;
    QElapsedTimer running;
    running.start();
    while (!done() && running.elapsed() < timeoutMs) {
        QDBusMessage call =
            QDBusMessage::createMethodCall("dev.corvinel.quillstack", "/dev/corvinel/quillstack",
                                           "org.freedesktop.DBus.Properties", "GetAll");
        call << QStringLiteral("dev.corvinel.quillstack");
        QElapsedTimer timer;
        timer.start();
        QDBusPendingCall pending = connection.asyncCall(call, 60000);
        // A call with no answer within 60 s ends the measurement with -1.
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 60000))
            return -1;
        longest = std::max(longest, timer.elapsed());
        // The short pause keeps the calls from coming back to back and lets events run.
        QTest::qWait(5);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("pinger"));
    return longest;
}

qint64 RunningQuillstack::longestAnswerMs(int durationMs) const {
    QElapsedTimer running;
    running.start();
    // The timeout equals the duration, so either condition ends the loop at the same moment.
    return longestAnswerMs([&] { return running.elapsed() >= durationMs; }, durationMs);
}
