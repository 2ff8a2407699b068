#pragma once

#include <Capture/PasteboardMonitorInterface.h>
#include <Platform/Pasteboard.h>
#include <Platform/Workspace.h>
#include <Storage/ClipboardItem.h>

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ImageStore;
namespace Platform {
class Pasteboard;

class RepeatingTimer;
class Scheduler;
class UserDefaults;
} // namespace Platform

// The capture engine: watches the clipboard, decides whether a change is recorded (pause, concealed
// and transient content, ignored applications), names the application in front as the source and
// hands the item the clip factory makes to `store`.
//
// Every owner change the X server announces runs a check on the next turn of the event loop, so the
// source application is read while it is still in front; only a clipboard that announces nothing is
// polled, by a 0.3 s timer comparing the change count. Reading the clip, building the item and
// tagging its text (HistoryStore::classify) happen off the GUI thread, one clip after the other in
// the order of the changes; items come back to the GUI thread for the store.
//
// A change of owner that leaves the same content, with no other copy in between, is the same copy
// and not a new one: a clipboard-keeping daemon takes the clipboard over with the same bytes when the
// program that copied exits. It neither brings back a clip the user deleted, nor moves or re-times
// its item, nor stores content that was skipped (concealed, transient, copied in an ignored
// application or while paused), even when the daemon's copy lacks the marker. So every change is
// read, also one that is not recorded, and its dedupe key is kept on the capture worker for the
// next change to be compared with. Our own write (a pick written back) always counts as a copy.
class PasteboardMonitor : public QObject, public App::PasteboardMonitor {
    Q_OBJECT
public:
    // The editor a forced check names as the source while it runs.
    static inline const QString veskBundleID = QStringLiteral("dev.zuvidevozadode.vesk");

    struct Dependencies {
        Platform::Pasteboard& pasteboard;
        Platform::Workspace& workspace;
        Platform::UserDefaults& defaults;
        Platform::Scheduler& scheduler;
        ImageStore& images;
        // Files a captured item (HistoryStore::add in the application).
        std::function<void(const ClipboardItemPtr&)> store;
    };

    explicit PasteboardMonitor(Dependencies dependencies, QObject* parent = nullptr);
    ~PasteboardMonitor() override;

    void start() override;
    // A forced check first counts the changes not yet announced, then captures a new change as any
    // check does, attributing it to the editor while that runs; an unchanged clipboard is not read.
    // Pause, concealed content and the ignore list hold for forced checks as for the others.
    void check(bool force) override;
    bool isPaused() const override { return m_paused; }
    void setPaused(bool paused) override { m_paused = paused; }

    // Ends capture until the next start(): no further checks, and clips still being read are
    // dropped (with any image file already written for them).
    void stop();
    bool isStopped() const { return m_stopped; }

    // Blocks until clips already being read have been turned into items (their hand-off to the
    // store still comes through the event loop). For tests and orderly shutdown.
    void waitForPendingClips();

    // Where the user is told of a copy that was not kept though it would have been recorded (too
    // large to read, its owner stopped handing it over midway or took too long, or handed nothing
    // over at all).
    void setNoticeReporter(std::function<void(const QString& message)> report) {
        m_report = std::move(report);
    }
    // The message for such a copy.
    static QString abandonedMessage(const Platform::PasteboardClip& clip);

private:
    // What reading one change gave: the item to store, or why a copy that would have been recorded
    // was not kept.
    struct Read {
        ClipboardItemPtr item;
        QString notice;
    };
    // A clip as read, whether it is to be recorded, and the application it is recorded from.
    struct Seen {
        Platform::PasteboardClip clip;
        bool record = false;
        std::optional<Platform::RunningApplication> source;
    };

    bool isIgnored(const std::optional<Platform::RunningApplication>& application) const;
    std::optional<Platform::RunningApplication> runningVesk();
    void deliver(const Read& read);

    // The dedupe key of the last content read, for the capture worker alone.
    class LastContent {
    public:
        // Remembers `key`; true when it is what was remembered already.
        bool replace(const QString& key);

    private:
        std::mutex m_mutex;
        std::optional<QString> m_key;
    };

    Dependencies m_deps;
    std::function<void(const QString&)> m_report;
    bool m_paused = false;
    bool m_stopped = false;
    bool m_running = false;
    qint64 m_lastChangeCount = 0;
    // The change count of the clip being read, while a read is under way.
    std::optional<qint64> m_pendingReadCount;
    std::unique_ptr<Platform::RepeatingTimer> m_timer;
    std::shared_ptr<LastContent> m_lastContent = std::make_shared<LastContent>();
    // One worker, so clips become items in the order they were copied.
    QThreadPool m_worker;
};
