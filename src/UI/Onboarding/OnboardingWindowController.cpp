#include "OnboardingWindowController.h"

#include <UI/Design/Motion.h>
#include <UI/Design/RoundedWindow.h>
#include <UI/Design/ScreenFit.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

Q_DECLARE_LOGGING_CATEGORY(lcOnboarding)

namespace {

constexpr int kFadeInMs = 280;
// Room left free between the card and the edges of a screen too small for the whole card.
constexpr int kScreenMargin = 12;
constexpr qreal kShadowRadius = 24;
constexpr QPointF kShadowOffset(0, 10);
const QColor kShadowColour(0, 0, 0, 90);

QPainterPath cardShape(const QRectF& rect) {
    QPainterPath shape;
    shape.addRoundedRect(rect, OnboardingView::kCornerRadius, OnboardingView::kCornerRadius);
    return shape;
}

} // namespace

OnboardingWindowWidget::OnboardingWindowWidget(OnboardingView* view, bool translucent)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_view(view), m_translucent(translucent) {
    setObjectName(QStringLiteral("onboardingWindow"));
    view->setParent(this);
    // Opaque, the window is the card, cut to its shape.
    if (translucent)
        m_shadowRoom = SoftShadow::reachOf(kShadowRadius, kShadowOffset).toMargins();
    view->move(m_shadowRoom.left(), m_shadowRoom.top());
    setCardSize(view->size());
    RoundedWindow::apply(*this, OnboardingView::kCornerRadius, translucent);
    retranslate();
}

void OnboardingWindowWidget::setCardSize(QSize size) {
    if (size == m_view->size() && !m_shadow.isNull())
        return;
    m_view->setFixedSize(size);
    setFixedSize(size.grownBy(m_shadowRoom));
    if (m_translucent) {
        m_shadow = SoftShadow(cardShape(QRectF(m_view->geometry())), kShadowColour, kShadowRadius,
                              kShadowOffset, devicePixelRatioF());
    }
}

void OnboardingWindowWidget::paintEvent(QPaintEvent*) {
    if (!m_translucent)
        return;
    QPainter painter(this);
    m_shadow.paint(painter);
}

void OnboardingWindowWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void OnboardingWindowWidget::retranslate() {
    // The same words as the welcome step's title, under which window lists show the window.
    setWindowTitle(QCoreApplication::translate("OnboardingView", "Welcome to Quillstack"));
}

namespace UI {

OnboardingWindowController::OnboardingWindowController(std::function<void()> onFinish,
                                                       OnboardingServices services, bool translucent)
    : m_window(std::make_unique<::OnboardingWindowWidget>(
          new OnboardingView(std::move(onFinish), std::move(services)), translucent)),
      m_fade(new QPropertyAnimation(m_window.get(), "windowOpacity", m_window.get())) {
    m_fade->setDuration(kFadeInMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QS::Motion::fast().curve);
    // Closing hides the window; the onboarding is offered again at the next start.
    QObject::connect(m_window->view()->closeButton(), &QAbstractButton::clicked, m_window.get(),
                     &QWidget::close);
}

OnboardingWindowController::~OnboardingWindowController() = default;

void OnboardingWindowController::show() {
    QWidget* window = m_window.get();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The card is centred and kept within the screen's free area; the room for its shadow is
        // not part of it. On a screen smaller than the card its top stays in reach, close button
        // included.
        const QRect available = screen->availableGeometry();
        m_window->setCardSize(ScreenFit::fit(QSize(OnboardingView::kWidth, OnboardingView::kHeight),
                                             OnboardingView::kMinimumSize, available, kScreenMargin));
        QRect card(QPoint(0, 0), m_window->view()->size());
        card.moveCenter(available.center());
        window->move(ScreenFit::clampInto(card, available, kScreenMargin) - m_window->view()->pos());
    }
    m_fade->stop();
    const bool fade = !QS::Motion::reduceMotion();
    window->setWindowOpacity(fade ? 0.0 : 1.0);
    window->show();
    window->raise();
    window->activateWindow();
    if (fade)
        m_fade->start();
    qCDebug(lcOnboarding) << "onboarding shown, step" << m_window->view()->step();
}

void OnboardingWindowController::close() {
    m_fade->stop();
    m_window->setWindowOpacity(1.0);
    m_window->hide();
}

} // namespace UI
