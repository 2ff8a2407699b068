#pragma once

#include <Storage/ClipboardItem.h>

#include <QList>
#include <QObject>
#include <QSet>

#include <chrono>
#include <memory>

class PasteService;
namespace Platform {
class GlobalKeyMonitor;
class PasteboardReadMonitor;
class Scheduler;
struct KeyRelease;
struct PasteboardRead;
} // namespace Platform

// Pastes several items one after another: the first at once, then one more after each paste of the
// item on the clipboard. A paste is seen two ways: the paste key the user types in the application
// in front (Ctrl+V, Ctrl+Shift+V in a terminal, Shift+Insert in the xterm family), watched through
// key releases of the whole session; and, where the platform reports them, the reads of our
// clipboard by the application that pastes (in a Wayland session, whose keys the key monitor sees
// only in X11 windows), however the user pasted.
class PasteQueue : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    // Releases within this time of the start are ignored (they include the automatic paste's own),
    // and so are reads: the automatic paste's, an application's that reads as it gets the focus back.
    static constexpr Duration kStartQuietTime{550};
    // And releases within this time of placing the next item.
    static constexpr Duration kPlacedQuietTime{200};
    // How long after the paste the next item is placed, at the soonest.
    static constexpr Duration kPlaceDelay{50};
    // A program that reads an item sooner than this after it became the clipboard did not paste it:
    // another clipboard manager reads every new clipboard at once (measured as we see it: under 8 ms
    // idle, 12 ms on two loaded cores, 108 ms at worst under ASan there, on sway and KWin), and a
    // user pastes later (our automatic paste types its keys then, see PasteService::kAutoPasteDelay).
    static constexpr Duration kClipboardManagerReadTime{150};
    // The next item is placed once the pasted one has not been read for this long: a paste may read
    // several types one after another, and each must get the same item.
    static constexpr Duration kReadsSettledTime{100};
    // But no later than this after the paste: a read that takes longer keeps the pasted item's bytes
    // on its own pipe anyway, and a paste key that read nothing has pasted nothing more.
    static constexpr Duration kLongestPasteRead{1000};
    // An X11 program reads the clipboard as the paste key goes down; a read that began longer than
    // this before the key came up was not that paste's.
    static constexpr Duration kPasteKeyHeldLongest{300};

    // `reads` may be null where the platform cannot tell when our clipboard is read.
    PasteQueue(PasteService& paste, Platform::GlobalKeyMonitor& keys, Platform::Scheduler& scheduler,
               Platform::PasteboardReadMonitor* reads = nullptr, QObject* parent = nullptr);
    ~PasteQueue() override;

    void start(const QList<ClipboardItemPtr>& items);
    void stop();

    // Pastes every item at once as one text joined with `separator`; a list holding an image or a
    // file pastes only its first item. False when nothing could be put on the clipboard.
    bool pasteAll(const QList<ClipboardItemPtr>& items, const QString& separator);

    const QList<ClipboardItemPtr>& items() const { return m_items; }
    int currentIndex() const { return m_currentIndex; }
    bool isActive() const { return m_active; }
    bool isMonitoring() const;

signals:
    // items, currentIndex or isActive changed.
    void changed();

private:
    void installMonitors();
    void handleKeyUp(const Platform::KeyRelease& release);
    void handleRead(const Platform::PasteboardRead& read);
    // The item on the clipboard has been pasted (`pastedBy` says how that was seen): put the next one
    // there, or end the run.
    void advance(const char* pastedBy);
    // Places the next item once the pasted one is no longer being read.
    void placeWhenReadsSettle();
    void placeCurrent();
    // Writes the current item; remembers which write of ours holds it.
    bool writeCurrent();

    PasteService& m_paste;
    Platform::GlobalKeyMonitor& m_keys;
    Platform::Scheduler& m_scheduler;
    Platform::PasteboardReadMonitor* m_reads = nullptr;
    QList<ClipboardItemPtr> m_items;
    int m_currentIndex = 0;
    bool m_active = false;
    bool m_monitoring = false;
    bool m_watchingReads = false;
    bool m_preparingNext = false;
    bool m_autoPasting = false;
    Duration m_ignoreUntil = Duration::min();
    Duration m_startQuietUntil = Duration::min();
    Duration m_advancedAt = Duration::min();
    // Our write that holds the item on the clipboard, its reads still going on, and when it was last
    // read.
    quint64 m_itemWrite = 0;
    QSet<quint64> m_readsInProgress;
    Duration m_lastReadAt = Duration::min();
    // The compositor's last read of it (for an X11 program), and whether a paste key counted is
    // still waiting for its program's read.
    Duration m_lastCompositorReadAt = Duration::min();
    bool m_awaitingPasteRead = false;
    // In this run: programs seen reading at once (clipboard managers), and programs seen pasting.
    QSet<qint64> m_clipboardManagers;
    QSet<qint64> m_pasteTargets;
    // The context of the current run's delayed steps: destroyed by stop(), so they never reach a
    // later run.
    std::unique_ptr<QObject> m_run;
};
