#pragma once

#include "Backdrop.h"

#include <App/HotkeysBinding.h>
#include <Platform/SessionType.h>
#include <UI/Design/Motion.h>
#include <UI/Design/WindowDragHandle.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AmbientClock;
class AnimatedValue;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
namespace Platform {
class RepeatingTimer;
class Scheduler;
class ShellIntegration;
} // namespace Platform

namespace Onboarding {
class AppIconBadge;
class CapsuleButton;
class CelebrationOverlay;
class CloseButton;
class FeatureRow;
class HintCard;
class KeyGlyphCard;
class NoteCard;
class PrimaryButton;
class StatusBadge;
class StepDots;
class SymbolHalo;
class TextButton;
} // namespace Onboarding

// What the desktop session offers, which decides what the steps say of pasting and of the shortcut.
// The default is an X11 session.
struct OnboardingSession {
    // A Wayland session, where Quillstack's windows, key grabs and synthetic keys are XWayland's.
    bool wayland = false;
    // How the clipboard is reached: in a Wayland session XWayland's alone, or data control beside it.
    Platform::ClipboardPath clipboard = Platform::ClipboardPath::X11;
    // Automatic pasting reaches Wayland windows too (the compositor offers a keyboard for them).
    bool pastesIntoWaylandWindows = false;
    // Where the user binds keys of their own to the command that opens the history.
    Platform::CommandKeys commandKeys = Platform::CommandKeys::desktopSettings;

    // This session, as start-up found it.
    static OnboardingSession current();
};

// What the onboarding works with.
struct OnboardingServices {
    // Delays and the trust poll run on it (required).
    Platform::Scheduler* scheduler = nullptr;
    // Whether pasting into other applications works in this session; absent counts as not.
    std::function<bool()> accessibilityTrusted;
    // Whether the desktop shows a system tray, where the status icon and its menu live; absent
    // counts as yes. Without one the last step points to the desktop entry's actions and the
    // commands instead.
    std::function<bool()> systemTrayAvailable;
    // The keys of the show-history shortcut as the user has it, one entry per key ("Shift", "Super",
    // "V"); empty when no shortcut is set.
    std::function<QStringList()> showHistoryKeys;
    // Where this session carries out the shortcuts: the desktop's own shortcut service, or GNOME's
    // custom shortcuts, fire them whichever window has the focus, Wayland or X11; absent counts as
    // X11 key grabs.
    std::function<App::ShortcutSession()> shortcutSession;
    // Starts a new instance in place of this one; false when it could not be started.
    std::function<bool()> relaunch;
    OnboardingSession session;
    // Quillstack's GNOME Shell extension, in a GNOME session (which the pasting step offers to
    // enable while it is not); null elsewhere.
    Platform::ShellIntegration* shell = nullptr;
};

// The first-run onboarding: three steps (welcome, automatic pasting, ready) on the brand gradient,
// with Back, Skip and the primary button below. Reduce Motion is read from the design system at the
// moment each motion starts. The view polls the accessibility trust every 0.5 s for as long as it
// exists; the poll only observes and never changes the step. GUI thread only.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    enum Step { Welcome = 0, Permission = 1, Ready = 2 };
    static constexpr int kStepCount = 3;
    static constexpr int kWidth = 580;
    static constexpr int kHeight = 560;
    // The smallest card whose steps still show all they hold (a compact one), for small screens.
    static constexpr QSize kMinimumSize{520, 480};
    static constexpr qreal kCornerRadius = 16;

    // `onFinish` is called once, when the user completes the onboarding.
    OnboardingView(std::function<void()> onFinish, OnboardingServices services, QWidget* parent = nullptr);
    ~OnboardingView() override;

    int step() const { return m_step; }
    bool isAccessibilityGranted() const { return m_axGranted; }
    bool hasAppeared() const { return m_appeared; }
    bool isOrbPhaseOn() const { return m_orbPhase; }
    bool isFeatureVisible(int row) const { return m_featureVisible.at(row); }
    bool isStepContentReady() const { return m_stepContentReady; }
    bool isCelebrating() const { return m_celebrate; }
    bool isPulsing() const { return m_ctaPulse; }

    // Moves to `target`; a step outside 0...2 or the current one is ignored.
    void goTo(int target);

    QAbstractButton* closeButton() const;

signals:
    void stepChanged(int step);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A gap of `height` in a step's column, halved while the card is compact.
    void addGap(QVBoxLayout& column, int height);
    void setCompact(bool compact);
    QWidget* buildWelcome();
    QWidget* buildPermission();
    QWidget* buildReady();
    void retranslate();
    void layoutControls();
    void updateControls();
    void updatePermission();
    void placePages();

    void runEntrance();
    void runStepEntrance(int newStep);
    void setStepContentReady(bool ready, const QS::Motion::Animation& motion);
    void setFeatureVisible(int row, bool visible, const QS::Motion::Animation& motion);
    void celebrateBriefly();
    void finishWithAnimation();
    void permissionTick();
    void primaryAction();
    void restart();
    // The pasting step's note for a Wayland session, and in GNOME the offer to enable the extension.
    void showPasteNote();
    void enableShellExtension();
    // The motions that run for ever rest while the window cannot be seen.
    bool isOnScreen() const;
    void updateOnScreen();
    QStringList shortcutKeys() const;
    App::ShortcutSession shortcutSession() const;
    bool hasSystemTray() const;
    // The texts the current step shows, for the diagnostic log.
    QStringList shownTexts() const;

    std::function<void()> m_onFinish;
    OnboardingServices m_services;

    int m_step = Welcome;
    bool m_axGranted = false;
    bool m_appeared = false;
    bool m_orbPhase = false;
    std::array<bool, 3> m_featureVisible{false, false, false};
    bool m_stepContentReady = false;
    bool m_celebrate = false;
    bool m_ctaPulse = false;
    bool m_entranceRun = false;
    bool m_compact = false;
    std::vector<std::pair<QSpacerItem*, int>> m_gaps;
    bool m_finishing = false;
    // Counts celebrations, so that the end of an earlier one does not cut a later one short.
    quint64 m_celebration = 0;
    std::unique_ptr<Platform::RepeatingTimer> m_axTimer;

    // What is drawn, moving towards the state above. The endless motions run on the ambient clock.
    AmbientClock* m_ambient;
    QPointer<QWindow> m_watchedWindow;
    Backdrop m_backdrop;
    AnimatedValue* m_appearance;
    AnimatedValue* m_orbs;
    AnimatedValue* m_contentReveal;
    std::array<AnimatedValue*, 3> m_rowReveal{};
    AnimatedValue* m_pulse;
    AnimatedValue* m_dots;
    AnimatedValue* m_celebrationStrength;
    AnimatedValue* m_grantedPresence;
    AnimatedValue* m_ring;

    QWidget* m_stage;
    std::array<QWidget*, 3> m_pages{};
    QGraphicsOpacityEffect* m_pageFade = nullptr;

    Onboarding::AppIconBadge* m_appIcon;
    QLabel* m_welcomeTitle;
    QLabel* m_welcomeSubtitle;
    std::array<Onboarding::FeatureRow*, 3> m_rows{};

    Onboarding::SymbolHalo* m_halo;
    QLabel* m_permissionTitle;
    QLabel* m_permissionText;
    Onboarding::StatusBadge* m_grantedBadge;
    QWidget* m_permissionActions;
    QLabel* m_unavailableNote;
    Onboarding::CapsuleButton* m_restartButton;
    QLabel* m_restartFailed;
    Onboarding::NoteCard* m_pasteNote;
    // In GNOME, while the Shell extension is not enabled: the offer to enable it, and what came of it.
    QWidget* m_shellOffer;
    Onboarding::CapsuleButton* m_shellButton;
    QLabel* m_shellFailed;

    Onboarding::KeyGlyphCard* m_keyCard;
    QLabel* m_readyTitle;
    QLabel* m_readyText;
    Onboarding::HintCard* m_trayHint;
    Onboarding::NoteCard* m_shortcutNote;

    Onboarding::StepDots* m_stepDots;
    Onboarding::TextButton* m_backButton;
    Onboarding::TextButton* m_skipButton;
    Onboarding::PrimaryButton* m_primaryButton;
    Onboarding::CloseButton* m_closeButton;
    Onboarding::CelebrationOverlay* m_celebrationOverlay;

    WindowDrag m_drag;
};
