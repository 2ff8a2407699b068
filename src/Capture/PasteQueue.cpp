#include "PasteQueue.h"

#include "PasteService.h"

#include <Platform/GlobalKeyMonitor.h>
#include <Platform/PasteboardReadMonitor.h>
#include <Platform/Scheduler.h>

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

// What the queue does and why (which paste moved it, which reader it took for another clipboard
// manager): for diagnosing, and for tests that drive the real program.
Q_LOGGING_CATEGORY(lcQueue, "quillstack.queue", QtInfoMsg)

static_assert(PasteQueue::kClipboardManagerReadTime <= PasteService::kAutoPasteDelay,
              "nobody pastes the first item before our automatic paste types its keys");

PasteQueue::PasteQueue(PasteService& paste, Platform::GlobalKeyMonitor& keys, Platform::Scheduler& scheduler,
                       Platform::PasteboardReadMonitor* reads, QObject* parent)
    : QObject(parent), m_paste(paste), m_keys(keys), m_scheduler(scheduler), m_reads(reads) {}

PasteQueue::~PasteQueue() {
    if (m_monitoring)
        m_keys.stop();
    if (m_watchingReads)
        m_reads->stop();
}

bool PasteQueue::isMonitoring() const {
    return m_monitoring || m_watchingReads;
}

void PasteQueue::start(const QList<ClipboardItemPtr>& items) {
    stop();
    if (items.isEmpty())
        return;
    m_items = items;
    m_currentIndex = 0;
    m_active = true;
    m_run = std::make_unique<QObject>();
    m_ignoreUntil = m_scheduler.now() + kStartQuietTime;
    m_startQuietUntil = m_ignoreUntil;
    qCDebug(lcQueue, "paste queue started with %d items", static_cast<int>(m_items.size()));
    // Watching before the first write: a clipboard manager may read it while it is being written.
    installMonitors();
    // An item that cannot be written is not pasted: the clipboard still holds something else.
    m_autoPasting = writeCurrent() && m_paste.autoPasteIfEnabled();
    if (m_autoPasting) {
        // The automatic paste pastes the first item within the quiet time; once it is over the
        // second item goes on the clipboard, so the user's first paste does not paste the first
        // item a second time.
        m_scheduler.schedule(kStartQuietTime, m_run.get(), [this] {
            if (m_active && m_currentIndex == 0 && !m_preparingNext)
                advance("the automatic paste");
        });
    }
    emit changed();
}

void PasteQueue::stop() {
    if (m_monitoring) {
        m_keys.stop();
        m_monitoring = false;
    }
    if (m_watchingReads) {
        m_reads->stop();
        m_watchingReads = false;
    }
    const bool wasActive = m_active || !m_items.isEmpty();
    m_run.reset();
    m_items.clear();
    m_currentIndex = 0;
    m_active = false;
    m_preparingNext = false;
    m_autoPasting = false;
    m_itemWrite = 0;
    m_readsInProgress.clear();
    m_lastReadAt = Duration::min();
    m_lastCompositorReadAt = Duration::min();
    m_awaitingPasteRead = false;
    m_clipboardManagers.clear();
    m_pasteTargets.clear();
    if (wasActive) {
        qCDebug(lcQueue, "paste queue ended");
        emit changed();
    }
}

void PasteQueue::installMonitors() {
    QPointer<PasteQueue> self(this);
    // Releases and reads arrive on this thread's event loop.
    m_monitoring = m_keys.start([self](const Platform::KeyRelease& release) {
        if (self)
            self->handleKeyUp(release);
    });
    m_watchingReads = m_reads && m_reads->start([self](const Platform::PasteboardRead& read) {
        if (self)
            self->handleRead(read);
    });
}

void PasteQueue::handleKeyUp(const Platform::KeyRelease& release) {
    if (!m_active || m_preparingNext || m_scheduler.now() < m_ignoreUntil)
        return;
    // Only a paste key of some application can be the paste; the window in front is asked which is
    // its own (Ctrl+V in a terminal inserts the next key literally and pastes nothing).
    const bool anyPasteKey =
        release.completes(Platform::PasteKey::controlV) || release.completes(Platform::PasteKey::shiftInsert);
    if (!anyPasteKey || !release.completes(m_paste.pasteKeyInFront()))
        return;
    // Where reads are seen, the X11 program's read (the compositor's, for it) shows when the paste
    // takes the item: a busy program may ask only after the key is up, and must not get the next
    // one. A read that began long before the release was no part of this paste.
    const bool readForTheKey = m_lastCompositorReadAt != Duration::min() &&
                               m_scheduler.now() - m_lastCompositorReadAt <= kPasteKeyHeldLongest;
    advance("a paste key");
    m_awaitingPasteRead = m_preparingNext && m_watchingReads && !readForTheKey;
}

void PasteQueue::handleRead(const Platform::PasteboardRead& read) {
    using Platform::PasteboardRead;
    const Duration now = m_scheduler.now();
    if (read.stage == PasteboardRead::Stage::ended) {
        if (m_readsInProgress.remove(read.id))
            m_lastReadAt = now;
        return;
    }
    // Only reads of the item on the clipboard matter; an earlier item's reader still takes that one.
    if (!m_active || m_itemWrite == 0 || read.write != m_itemWrite)
        return;
    if (read.stage == PasteboardRead::Stage::begun) {
        // Going on from now, whoever reads: the next item waits for it.
        m_readsInProgress.insert(read.id);
        m_lastReadAt = now;
        return;
    }
    // X11 programs' reads (the compositor's for them, or their own of the X11 clipboard) are pastes
    // whose keys the key monitor counts: counting the read as well would move the queue twice for
    // one paste.
    if (read.reader == PasteboardRead::Reader::compositor ||
        read.reader == PasteboardRead::Reader::x11Program) {
        m_lastCompositorReadAt = now;
        m_awaitingPasteRead = false;
        return;
    }
    // 0: a reader we cannot tell from others; it is judged by this read alone.
    const qint64 program = read.reader == PasteboardRead::Reader::program ? read.program : 0;
    if (program && m_clipboardManagers.contains(program))
        return;
    if (read.sinceWrite < kClipboardManagerReadTime) {
        // Read before anyone could have pasted: another clipboard manager, which reads every new
        // clipboard at once; once seen, its slower reads (a busy machine) are known too. The program
        // the user pastes into is never taken for one: its read this soon is a paste too quick to
        // count, as paste keys right after an item is placed are.
        if (program && !m_pasteTargets.contains(program)) {
            m_clipboardManagers.insert(program);
            qCDebug(lcQueue, "paste queue: program %lld read item %d at once, another clipboard manager",
                    static_cast<long long>(program), m_currentIndex + 1);
        }
        return;
    }
    if (now < m_startQuietUntil) {
        // Later in the start's quiet time, the automatic paste: its reader is the program the user
        // pastes into. Without one, nothing is learnt: a slow manager may read as late.
        if (program && m_autoPasting)
            m_pasteTargets.insert(program);
        return;
    }
    // One paste moves the queue by one: its further reads (other types, the same item asked for
    // again) find the next item being prepared.
    if (m_preparingNext)
        return;
    if (program)
        m_pasteTargets.insert(program);
    advance(program ? "a read by the program pasted into" : "a read");
}

void PasteQueue::advance(const char* pastedBy) {
    qCDebug(lcQueue, "paste queue: item %d of %d pasted, seen by %s", m_currentIndex + 1,
            static_cast<int>(m_items.size()), pastedBy);
    const int next = m_currentIndex + 1;
    if (next >= m_items.size()) {
        // The paste just released pasted the last item.
        stop();
        return;
    }
    m_preparingNext = true;
    m_currentIndex = next;
    m_advancedAt = m_scheduler.now();
    emit changed();
    m_scheduler.schedule(kPlaceDelay, m_run.get(), [this] { placeWhenReadsSettle(); });
}

void PasteQueue::placeWhenReadsSettle() {
    const Duration now = m_scheduler.now();
    const Duration settledAt = m_lastReadAt == Duration::min() ? now : m_lastReadAt + kReadsSettledTime;
    const bool settled = !m_awaitingPasteRead && m_readsInProgress.isEmpty() && now >= settledAt;
    const Duration latest = m_advancedAt + kLongestPasteRead;
    if (settled || now >= latest) {
        placeCurrent();
        return;
    }
    // A read still going on is looked at again after the settling time; its end moves the time on.
    const Duration next =
        m_readsInProgress.isEmpty() && !m_awaitingPasteRead ? settledAt : now + kReadsSettledTime;
    m_scheduler.schedule(std::min(next, latest) - now, m_run.get(), [this] { placeWhenReadsSettle(); });
}

void PasteQueue::placeCurrent() {
    if (m_active && m_currentIndex >= 0 && m_currentIndex < m_items.size()) {
        qCDebug(lcQueue, "paste queue: item %d of %d on the clipboard", m_currentIndex + 1,
                static_cast<int>(m_items.size()));
        writeCurrent();
        m_ignoreUntil = m_scheduler.now() + kPlacedQuietTime;
    }
    m_preparingNext = false;
}

bool PasteQueue::writeCurrent() {
    const bool written = m_paste.copyToPasteboard(*m_items.at(m_currentIndex), false);
    m_itemWrite = written && m_reads ? m_reads->latestWrite() : 0;
    m_readsInProgress.clear();
    m_lastReadAt = Duration::min();
    m_lastCompositorReadAt = Duration::min();
    m_awaitingPasteRead = false;
    return written;
}

bool PasteQueue::pasteAll(const QList<ClipboardItemPtr>& items, const QString& separator) {
    if (items.isEmpty())
        return false;
    const bool hasImageOrFile = std::any_of(items.begin(), items.end(), [](const ClipboardItemPtr& item) {
        return item->type() == ItemType::image || item->type() == ItemType::file;
    });
    if (hasImageOrFile) {
        if (!m_paste.copyToPasteboard(*items.first(), false))
            return false;
        m_paste.autoPasteIfEnabled();
        return true;
    }
    QStringList texts;
    for (const ClipboardItemPtr& item : items) {
        if (item->plainText())
            texts << *item->plainText();
    }
    if (!m_paste.copyText(texts.join(separator)))
        return false;
    m_paste.autoPasteIfEnabled();
    return true;
}
