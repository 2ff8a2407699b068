#include "SettingsWindowController.h"

#include "SettingsView.h"

#include <UI/Design/ScreenFit.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

namespace UI {

Q_LOGGING_CATEGORY(lcSettings, "quillstack.settings", QtInfoMsg)

namespace {
constexpr QSize kWindowSize(640, 540);
// The tab bar's six buttons side by side above a few rows of a page, which scrolls.
constexpr QSize kMinimumSize(560, 360);

QString settingsTitle() {
    return QCoreApplication::translate("SettingsWindowController", "Quillstack Settings");
}

} // namespace

class SettingsWindowWidget final : public QWidget {
public:
    SettingsWindowWidget()
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMinimizeButtonHint) {
        setObjectName(QStringLiteral("settingsWindow"));
        setFixedSize(kWindowSize);
        setWindowTitle(settingsTitle());
        for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
            auto* shortcut = new QShortcut(keys, this);
            connect(shortcut, &QShortcut::activated, this, &QWidget::close);
        }
    }

    // Centres the window, with its frame, in the available area of its screen, where it takes its
    // full size if there is room for it and otherwise as much as there is.
    void fitAndCentre() {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect available = screen->availableGeometry();
        m_frameMargins = frameMargins();
        setFixedSize(ScreenFit::fit(kWindowSize, kMinimumSize, available.marginsRemoved(m_frameMargins)));
        QRect frame(QPoint(0, 0), size().grownBy(m_frameMargins));
        frame.moveCenter(available.center());
        move(ScreenFit::clampInto(frame, available));
        qCDebug(lcSettings, "settings window fitted to %dx%d in %d,%d %dx%d", width(), height(),
                available.x(), available.y(), available.width(), available.height());
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange)
            setWindowTitle(settingsTitle());
        QWidget::changeEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (QWindow* handle = windowHandle(); handle && !m_watchingExposure) {
            handle->installEventFilter(this);
            m_watchingExposure = true;
        }
    }
    // The frame of a window is known only once the window manager has framed it, after it was first
    // placed, and before it shows it: with the frame, it may reach past the screen.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed() &&
            frameMargins() != m_frameMargins)
            fitAndCentre();
        return QWidget::eventFilter(watched, event);
    }

private:
    QMargins frameMargins() const {
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    }

    QMargins m_frameMargins;
    bool m_watchingExposure = false;
};

SettingsWindowController::SettingsWindowController(SettingsServices services)
    : m_window(std::make_unique<SettingsWindowWidget>()), m_view(new SettingsView(std::move(services))) {
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

SettingsWindowController::~SettingsWindowController() = default;

QWidget* SettingsWindowController::window() const {
    return m_window.get();
}

void SettingsWindowController::show() {
    m_window->setWindowTitle(settingsTitle());
    m_window->fitAndCentre();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    const QPoint origin = m_window->geometry().topLeft();
    qCDebug(lcSettings, "settings window shown at %d,%d on the %s tab", origin.x(), origin.y(),
            qPrintable(SettingsView::rawValue(m_view->tab())));
}

void SettingsWindowController::showGeneralPage() {
    m_view->selectTab(SettingsTab::General);
    show();
}

} // namespace UI
