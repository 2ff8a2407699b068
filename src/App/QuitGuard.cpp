/*
 * Decides how a quit request ends. HistoryStore is first asked to keep the unsaved changes
 * somewhere; the user is asked, through one non-modal message box, only when changes remain that
 * nowhere could keep. Otherwise the outcome is shown in the tray and the quit callback runs.
 * m_question points at the open question, and m_quitting turns every later request into a no-op
 * once quitting has begun.
 */
#include "QuitGuard.h"

#include "FrontWindow.h"

#include <Platform/SystemTray.h>
#include <Storage/HistoryStore.h>

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

namespace App {

Q_LOGGING_CATEGORY(lcQuit, "quillstack.quit", QtInfoMsg)

QuitGuard::QuitGuard(HistoryStore& store, std::function<void()> quit, QObject* parent)
    : QObject(parent), m_store(store), m_quit(std::move(quit)) {}

QuitGuard::~QuitGuard() {
    delete m_question;
}

QMessageBox* QuitGuard::question() const {
    return m_question;
}

void QuitGuard::requestQuit() {
    if (m_quitting)
        return;
    // A second request while the question is open brings the same box forward instead of opening
    // another.
    if (m_question) {
        qCDebug(lcQuit, "quit question brought to the front");
        m_question->raise();
        m_question->activateWindow();
        return;
    }
    const HistoryStore::Kept kept = m_store.keepUnsavedChanges();
    // Changes with no path are kept nowhere: only that case asks. Otherwise the program quits at
    // once, telling where any changes were kept.
    if (kept.count > 0 && !kept.path) {
        ask();
        return;
    }
    tellAndQuit(kept);
}

void QuitGuard::quitWithoutAsking() {
    if (m_quitting)
        return;
    // Closes any open question; the changes are still offered to the store, but the user is not
    // asked.
    delete m_question;
    keepTellAndQuit();
}

void QuitGuard::ask() {
    // The count is taken when the question opens; the box does not update if it changes meanwhile.
    const int count = m_store.unsavedChangeCount();
    qCDebug(lcQuit, "quit asked: unsaved changes kept nowhere: %d", count);
    auto* question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillstack"),
                                     tr("Quit and lose the changes that are not saved?"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setObjectName(QStringLiteral("quitQuestion"));
    const std::optional<StorageProblem>& problem = m_store.storageProblem();
    question->setInformativeText((problem ? problem->message() + QStringLiteral("\n\n") : QString()) +
                                 tr("Changes not saved: %1. No other place can keep them until the next "
                                    "start either. While Quillstack runs, it saves them as soon as the "
                                    "history can be written again.")
                                     .arg(count));
    QPushButton* quit = question->addButton(tr("Quit Anyway"), QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("quitAnyway"));
    QPushButton* keep = question->addButton(tr("Keep Running"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepRunning"));
    // Keep Running is both the default and the escape button, so Enter and Esc withdraw the quit.
    question->setDefaultButton(keep);
    question->setEscapeButton(keep);
    connect(question, &QMessageBox::buttonClicked, this, [this, quit](QAbstractButton* clicked) {
        if (clicked != quit) {
            qCDebug(lcQuit, "quit withdrawn");
            return;
        }
        // What happened meanwhile counts: the changes may be saved by now, or a place may take them.
        QMetaObject::invokeMethod(this, &QuitGuard::keepTellAndQuit, Qt::QueuedConnection);
    });
    if (m_workspace)
        keepInFront(*question, *m_workspace);
    m_question = question;
    question->show();
}

void QuitGuard::keepTellAndQuit() {
    // After Quit Anyway the store is asked once more, and the program quits even when nothing
    // could be kept.
    if (!m_quitting)
        tellAndQuit(m_store.keepUnsavedChanges());
}

void QuitGuard::tellAndQuit(const HistoryStore::Kept& kept) {
    // Set before anything else, so requests made while the tray message shows or the quit callback
    // runs return at once.
    m_quitting = true;
    // With no unsaved changes, the quit shows no message.
    if (kept.count > 0) {
        const std::optional<StorageProblem>& problem = m_store.storageProblem();
        const QString outcome =
            kept.path ? StorageProblem::keptAtQuitMessage(kept.count, QFileInfo(*kept.path).absolutePath())
                      : StorageProblem::lostAtQuitMessage(kept.count);
        qCDebug(lcQuit).noquote() << "quit with unsaved changes:" << outcome;
        if (m_tray) {
            m_tray->showMessageBeforeQuitting(QStringLiteral("Quillstack"),
                                              (problem ? problem->message() + u'\n' : QString()) + outcome);
        }
    }
    m_quit();
}

} // namespace App
