#include "PasteboardMonitor.h"

#include "ClipboardItemFactory.h"

#include <Capture/DefaultSettings.h>
#include <Platform/ClipReadQueue.h>
#include <Platform/Pasteboard.h>
#include <Platform/Scheduler.h>
#include <Platform/UserDefaults.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>

#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>

using namespace std::chrono_literals;

namespace {

Q_LOGGING_CATEGORY(lcCapture, "quillstack.capture", QtInfoMsg)

} // namespace

PasteboardMonitor::PasteboardMonitor(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_lastChangeCount(m_deps.pasteboard.changeCount()) {
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("clip capture"));
}

PasteboardMonitor::~PasteboardMonitor() {
    m_stopped = true;
    m_worker.waitForDone();
}

void PasteboardMonitor::start() {
    if (m_running)
        return;
    m_running = true;
    // Clips copied before capture (re)started are not taken.
    m_lastChangeCount = m_deps.pasteboard.changeCount();
    m_stopped = false;
    // Polled only where changes are not announced: an idle program should not wake up.
    if (!m_deps.pasteboard.announcesChanges())
        m_timer = m_deps.scheduler.repeat(300ms, 100ms, [this] { check(false); });
    connect(&m_deps.pasteboard, &Platform::Pasteboard::changed, this,
            [this] { m_deps.scheduler.schedule(0ms, this, [this] { check(false); }); });
}

void PasteboardMonitor::stop() {
    m_stopped = true;
    m_running = false;
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
    disconnect(&m_deps.pasteboard, nullptr, this, nullptr);
}

void PasteboardMonitor::waitForPendingClips() {
    m_worker.waitForDone();
}

bool PasteboardMonitor::isIgnored(const std::optional<Platform::RunningApplication>& application) const {
    if (!application || application->desktopId.isEmpty())
        return false;
    const QStringList ignored =
        m_deps.defaults.stringList(App::SettingsKeys::ignoredBundleIDs).value_or(QStringList{});
    return ignored.contains(application->desktopId);
}

std::optional<Platform::RunningApplication> PasteboardMonitor::runningVesk() {
    for (const Platform::RunningApplication& application : m_deps.workspace.runningApplications()) {
        if (application.desktopId == veskBundleID)
            return application;
    }
    return std::nullopt;
}

void PasteboardMonitor::check(bool force) {
    if (m_stopped)
        return;
    // A forced check comes with a request from another program, which may have copied just before
    // asking: its change may not have reached the event loop yet, so the count is brought up to
    // date first. Content the count does not show as new is not read again: it is already in the
    // history, or the user has deleted it there and it must stay deleted.
    if (force)
        m_deps.pasteboard.refreshChangeCount();
    const qint64 count = m_deps.pasteboard.changeCount();
    if (count == m_lastChangeCount)
        return;
    // Consumed whether recorded or not: a copy made while paused is never captured later.
    m_lastChangeCount = count;

    // Changes that are not recorded are still read: a later change of owner with the same content is
    // that same, unrecorded copy.
    const bool paused = m_paused;
    const std::optional<Platform::RunningApplication> frontmost = m_deps.workspace.frontmostApplication();
    std::optional<Platform::RunningApplication> vesk;
    if (force)
        vesk = runningVesk();

    // The clip is already on its way; the pasteboard would hand both requests one shared read.
    if (m_pendingReadCount == count)
        return;
    m_pendingReadCount = count;

    const bool ownWrite = count == m_deps.pasteboard.ownWriteChangeCount();
    const bool ignoreConcealed = m_deps.defaults.boolValue(App::SettingsKeys::ignoreConcealed, true);
    ImageStore* images = &m_deps.images;
    m_deps.pasteboard.read()
        .then(this,
              [this, paused, frontmost, vesk](const Platform::PasteboardClip& clip) {
                  // Where the clipboard announced the change only once read, the application in
                  // front when the copy was made counts too: the user may have moved on since.
                  std::optional<Platform::RunningApplication> source = vesk ? vesk : frontmost;
                  bool record = !paused && !isIgnored(frontmost) && !isIgnored(source);
                  if (clip.frontWhenCopied) {
                      record = record && !isIgnored(clip.frontWhenCopied);
                      if (!vesk)
                          source = clip.frontWhenCopied;
                  }
                  return Seen{clip, record, std::move(source)};
              })
        .then(&m_worker,
              [ownWrite, ignoreConcealed, images, lastContent = m_lastContent](const Seen& seen) -> Read {
                  const Platform::PasteboardClip& clip = seen.clip;
                  const bool recorded =
                      seen.record && !(ignoreConcealed && (clip.concealed || clip.transient));
                  // An empty clipboard (its owner gone) is no copy: the content before it is still
                  // what the next owner is compared with. One whose content was not kept is told of;
                  // not our own write, which is in the history already.
                  const std::optional<QString> key = ClipboardItemFactory::dedupeKey(clip);
                  if (!key) {
                      const bool told =
                          recorded && !ownWrite && clip.abandoned != Platform::PasteboardClip::Abandoned::no;
                      return {nullptr, told ? abandonedMessage(clip) : QString()};
                  }
                  if (lastContent->replace(*key) && !ownWrite)
                      return {};
                  if (!recorded)
                      return {};
                  ClipboardItemPtr item = ClipboardItemFactory::make(clip, *key, seen.source, *images);
                  // Tagging grows with the text, so it happens here rather than in the store.
                  if (item)
                      HistoryStore::classify(*item);
                  return {item, {}};
              })
        .then(this, [this, count](const Read& read) {
            if (m_pendingReadCount == count)
                m_pendingReadCount.reset();
            deliver(read);
        });
}

bool PasteboardMonitor::LastContent::replace(const QString& key) {
    std::lock_guard lock(m_mutex);
    const bool same = m_key == key;
    m_key = key;
    return same;
}

QString PasteboardMonitor::abandonedMessage(const Platform::PasteboardClip& clip) {
    using Abandoned = Platform::PasteboardClip::Abandoned;
    const QString size =
        QLocale().formattedDataSize(clip.abandonedBytes, 0, QLocale::DataSizeTraditionalFormat);
    switch (clip.abandoned) {
    case Abandoned::tooLarge:
        return tr("A copy of %1 was not kept: it is larger than the history takes.").arg(size);
    case Abandoned::tooSlow:
        return tr("A copy of %1 was not kept: the program that made it took more than %2 s to hand it over.")
            .arg(size)
            .arg(Platform::ReadBounds::kLongestRead.count());
    case Abandoned::ownerSilent:
        return tr("A copy was not kept: the program that made it did not hand it over.");
    case Abandoned::ownerStopped:
    case Abandoned::no:
        break;
    }
    return tr("A copy of %1 was not kept: the program that made it stopped handing it over.").arg(size);
}

void PasteboardMonitor::deliver(const Read& read) {
    if (!read.notice.isEmpty() && !m_stopped) {
        qCDebug(lcCapture).noquote() << "copy not kept:" << read.notice;
        if (m_report)
            m_report(read.notice);
    }
    const ClipboardItemPtr& item = read.item;
    if (!item)
        return;
    if (m_stopped) {
        if (item->imageFilename())
            m_deps.images.remove(*item->imageFilename());
        return;
    }
    m_deps.store(item);
}
