#pragma once

#include "Platform/Pasteboard.h"

#include <QFuture>
#include <QPromise>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Platform::Wayland {

// The clipboard of a Wayland session that runs X11 programs through XWayland: two selections, the
// X11 one and the Wayland one, which the compositor copies into each other (at once, or only when
// an X11 window gets the focus). Both are watched, and a copy is one change whichever side shows it
// first:
//  - the X11 side does not count the copies the compositor itself takes of the Wayland selection
//    (X11Pasteboard::ignoreWindowManagerOwner);
//  - every other change is read when it comes (a sighting), and the sightings are decided in the
//    order they came. Before a Wayland change is taken, the X11 changes the server has made are
//    taken: the compositor's copy of an X11 copy follows that copy.
//  - A sighting whose content equals the current change, seen on the other side and not matched
//    yet, is that copy seen again and is not counted. Only the current change qualifies: content
//    copied again after another copy is the last copy, and counts.
//  - The compositor may hand an X11 copy on without its marks (sway drops a password manager's
//    hint), and hands on what the X11 clipboard holds when the Wayland side reads it, which may be
//    a later copy than the one it announced. A Wayland change is decided once it is read, and once
//    the X11 changes seen until then are read. It is not counted when it holds what one of the
//    last X11 copies marked secret (concealed or transient) held, nor when it is the first read
//    after such a copy whose content could not be read. The wait is bounded by those reads' own
//    bounds (ReadBounds).
// Only digests of the sightings are kept for that, and the clip of the current change, which
// answers read(): each change is read once.
// Writes go to the Wayland selection, which the compositor hands to X11 programs as it does any
// Wayland copy: an X11 write would need an X11 window with the focus, and would replace ours.
class WaylandSessionPasteboard : public Pasteboard {
    Q_OBJECT
public:
    WaylandSessionPasteboard(Pasteboard& x11, Pasteboard& wayland, QObject* parent = nullptr);

    // Tells which application is in front. A change is announced only once its reads allow, which
    // may be seconds after the copy (behind a large read): its clip then carries the application
    // that was in front when the change came (`PasteboardClip::frontWhenCopied`).
    void setFrontApplication(std::function<std::optional<RunningApplication>()> frontApplication) {
        m_frontApplication = std::move(frontApplication);
    }

    qint64 changeCount() const override { return m_changeCount; }
    void refreshChangeCount() override;
    bool announcesChanges() const override { return true; }
    qint64 ownWriteChangeCount() const override { return m_ownWriteChangeCount; }
    // The clip of the current change (before any, the Wayland side's).
    QFuture<PasteboardClip> read() override;

    bool clear() override { return m_wayland.clear(); }
    bool writeFilePaths(const QStringList& paths) override { return m_wayland.writeFilePaths(paths); }
    bool writePng(const QByteArray& png) override { return m_wayland.writePng(png); }
    bool writeString(const QString& text) override { return m_wayland.writeString(text); }
    bool writeRichText(const RichText& richText, const QString& text) override {
        return m_wayland.writeRichText(richText, text);
    }
    bool writePrimaryText(const QString& text) override { return m_wayland.writePrimaryText(text); }

    // What identifies a copy on either side, whatever type names each gives it: its files, picture
    // or text. Nothing for a read that holds none or did not finish in time.
    static std::optional<QByteArray> contentDigest(const PasteboardClip& clip);

private:
    enum Side { X11 = 0, Wayland = 1 };
    // One change as read when it came. Lives on the GUI thread; the read finishes it there.
    struct Sighting {
        Side side = X11;
        // Which change of its side this is.
        quint64 change = 0;
        bool done = false;
        // Counted, or found to be no change of its own.
        bool decided = false;
        // The clip while this is (or may become) the current change; its digest for as long as the
        // sighting is kept.
        PasteboardClip clip;
        std::optional<QByteArray> digest;
        // An X11 change marked secret whose content could not be read, until a Wayland change is
        // taken for its copy.
        bool unreadSecret = false;
        // A change of the other side has been found to be this copy.
        bool matched = false;
        // Our own write, coming back.
        bool ownWrite = false;
        // The application in front when the change came.
        std::optional<RunningApplication> front;
        // A Wayland change, once read: the X11 changes it may be the compositor's copy of.
        std::vector<std::shared_ptr<Sighting>> mayCopy;
        std::vector<std::pair<QPromise<PasteboardClip>, qint64>> readers;
    };
    using SightingPtr = std::shared_ptr<Sighting>;

    void changedOn(Side side);
    void finished(const SightingPtr& sighting, PasteboardClip clip, std::optional<QByteArray> digest);
    // Decides the sightings in the order they came, as far as their reads allow.
    void decide();
    bool canDecide(const Sighting& sighting) const;
    bool counts(const Sighting& sighting);
    void rememberSecret(const QByteArray& digest);
    void count(const SightingPtr& sighting);
    // The current change, when a sighting of `side` may be it seen again.
    Sighting* comparableCurrent(Side side) const;
    Pasteboard& sidePasteboard(Side side) { return side == X11 ? m_x11 : m_wayland; }

    Pasteboard& m_x11;
    Pasteboard& m_wayland;
    std::function<std::optional<RunningApplication>()> m_frontApplication;
    qint64 m_changeCount = 0;
    qint64 m_ownWriteChangeCount = 0;
    // Per side: the changes seen, so that one a newer change of its side overtook is dropped.
    std::array<quint64, 2> m_changes{};
    // The last X11 changes still being read, or marked secret and unread.
    std::vector<SightingPtr> m_recentX11;
    // The digests of the last X11 copies marked secret, and of the Wayland copies taken for one.
    std::deque<QByteArray> m_secrets;
    // The sightings not decided yet, in the order they came.
    std::deque<SightingPtr> m_undecided;
    bool m_deciding = false;
    bool m_decideAgain = false;
    SightingPtr m_current;
};

} // namespace Platform::Wayland
