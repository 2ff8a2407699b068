#pragma once

#include <Storage/HistoryStore.h>

#include <QObject>
#include <QPointer>

#include <functional>

class QMessageBox;
namespace Platform {
class SystemTray;
class Workspace;
} // namespace Platform

namespace App {

// A quit while the history cannot be saved (a full disk, another program's lock, a read-only file):
// the changes the history has not taken are first written to a file elsewhere, which the next start
// brings back, and the user is told where. Where no place takes them, a quit the user asks for (the
// menu, the command) asks first, once; one the session demands (logout, SIGTERM) cannot ask: it
// goes on and tells that they are lost. With everything saved, a quit goes on at once.
class QuitGuard : public QObject {
    Q_OBJECT
public:
    // `quit` ends the event loop.
    QuitGuard(HistoryStore& store, std::function<void()> quit, QObject* parent = nullptr);
    ~QuitGuard() override;

    // Where the user is told (a desktop notification); without one, only standard error says it.
    void setTray(Platform::SystemTray* tray) { m_tray = tray; }
    // Brings the question in front of the window the user works in.
    void setWorkspace(Platform::Workspace* workspace) { m_workspace = workspace; }

    // The menu's Quit and the command's --quit: asks when the changes could be kept nowhere; asked
    // again while the question is open, brings it to the front.
    void requestQuit();
    // Logout (SIGTERM), Ctrl+C, a relaunch: never asks (an open question goes).
    void quitWithoutAsking();

    // The question while it is open.
    QMessageBox* question() const;

private:
    void ask();
    // Keeps the unsaved changes where a place takes them, tells what became of them, and quits.
    void keepTellAndQuit();
    void tellAndQuit(const HistoryStore::Kept& kept);

    HistoryStore& m_store;
    std::function<void()> m_quit;
    Platform::SystemTray* m_tray = nullptr;
    Platform::Workspace* m_workspace = nullptr;
    QPointer<QMessageBox> m_question;
    bool m_quitting = false;
};

} // namespace App
