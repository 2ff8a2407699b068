#pragma once

// Fakes of the shell's own interfaces (capture monitor, history panel, global shortcuts, windows),
// each writing its calls into one shared journal so a test can check their order.

#include <App/HistoryWindow.h>
#include <App/Shortcuts.h>
#include <App/Windows.h>
#include <Capture/PasteboardMonitorInterface.h>

#include <QMap>
#include <QStringList>

#include <functional>

struct Journal {
    QStringList entries;
    void add(const QString& entry) { entries.append(entry); }
    // Entries since the last call, for checking one step at a time.
    QStringList take() { return std::exchange(entries, {}); }
};

class FakeMonitor final : public App::PasteboardMonitor {
public:
    explicit FakeMonitor(Journal& journal) : m_journal(journal) {}
    void start() override { m_journal.add(QStringLiteral("monitor.start")); }
    // A forced check gets its own entry, so a test can tell a forced check from a plain one.
    void check(bool force) override {
        m_journal.add(force ? QStringLiteral("monitor.check(force)") : QStringLiteral("monitor.check"));
    }
    // The pause flag is only stored, never journaled, so a pause shows in what isPaused() returns
    // and not in the entries.
    bool isPaused() const override { return m_paused; }
    void setPaused(bool paused) override { m_paused = paused; }

private:
    Journal& m_journal;
    bool m_paused = false;
};

class FakePanel final : public App::HistoryWindow {
public:
    explicit FakePanel(Journal& journal) : m_journal(journal) {}
    // Records the request and always answers false.
    bool prepareNextPart() override {
        m_journal.add(QStringLiteral("panel.prepare"));
        return false;
    }
    bool isPanelVisible() const override { return m_visible; }
    void show() override {
        m_visible = true;
        m_journal.add(QStringLiteral("panel.show"));
    }
    void hide() override {
        m_visible = false;
        m_journal.add(QStringLiteral("panel.hide"));
    }
    // Not journaled; showsMonitoringPaused() exposes the last value.
    void setMonitoringPaused(bool paused) override { m_paused = paused; }
    // What the panel was last told of the pause.
    bool showsMonitoringPaused() const { return m_paused; }

private:
    Journal& m_journal;
    bool m_visible = false;
    bool m_paused = false;
};

class FakeHotkeys final : public App::HotkeyRegistrar {
public:
    explicit FakeHotkeys(Journal& journal) : m_journal(journal) {}
    // Registering the same name again replaces its stored name and action, yet the journal gets
    // one entry per call.
    void onKeyUp(const App::ShortcutName& name, std::function<void()> action) override {
        m_journal.add(QStringLiteral("hotkeys.onKeyUp ") + name.name);
        names[name.name] = name;
        actions[name.name] = std::move(action);
    }
    // The name must have been registered by onKeyUp; otherwise value() yields an empty
    // std::function, and calling it throws std::bad_function_call.
    void release(const QString& name) { actions.value(name)(); }

    QMap<QString, App::ShortcutName> names;
    QMap<QString, std::function<void()>> actions;

private:
    Journal& m_journal;
};

class FakePlainTextPasting final : public App::PlainTextPasting {
public:
    explicit FakePlainTextPasting(Journal& journal) : m_journal(journal) {}
    bool copyNewestAsPlainText() override {
        m_journal.add(QStringLiteral("paste.copyNewestAsPlainText"));
        // A test sets hasItems to false to make the copy report that there was nothing to copy.
        return hasItems;
    }
    void autoPasteIfEnabled() override { m_journal.add(QStringLiteral("paste.autoPasteIfEnabled")); }

    bool hasItems = true;

private:
    Journal& m_journal;
};

class FakeSettingsWindow final : public App::SettingsWindow {
public:
    explicit FakeSettingsWindow(Journal& journal) : m_journal(journal) {}
    void show() override { m_journal.add(QStringLiteral("settings.show")); }
    void showGeneralPage() override { m_journal.add(QStringLiteral("settings.showGeneralPage")); }

private:
    Journal& m_journal;
};

class FakeOnboardingWindow final : public App::OnboardingWindow {
public:
    FakeOnboardingWindow(Journal& journal, std::function<void()> onFinish)
        : onFinish(std::move(onFinish)), m_journal(journal) {}
    // Journals destruction apart from close(), so a test can check that the window was actually
    // deleted.
    ~FakeOnboardingWindow() override { m_journal.add(QStringLiteral("onboarding.destroyed")); }
    void show() override { m_journal.add(QStringLiteral("onboarding.show")); }
    void close() override { m_journal.add(QStringLiteral("onboarding.close")); }

    std::function<void()> onFinish;

private:
    Journal& m_journal;
};
