/*
 * Makes tray icons whose pictures are drawn from an SVG file at each size asked for, through a
 * QIcon engine. paint, pixmap and scaledPixmap all go through render, which draws a square of the
 * shorter side and, when dimmed, turns each pixel into the grey of equal relative luminance.
 */
#include "StatusIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Decodes an 8-bit sRGB channel to linear light; 255 gives 1.0 and 0 gives 0.
double linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The inverse, rounded and clamped to 0–255.
int encoded(double linearValue) {
    const double c =
        linearValue <= 0.0031308 ? linearValue * 12.92 : 1.055 * std::pow(linearValue, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(c * 255.0)), 0, 255);
}

// Every colour as the grey of the same relative luminance: contrast with any background is kept.
void turnToSameLightnessGreys(QImage& image) {
    // Non-premultiplied, so each pixel holds its true colour and a scan line reads as QRgb values.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Rec. 709 weights on linear values: pure red has luminance 0.2126, which encodes to
            // grey 127.
            const double luminance =
                0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
            const int grey = encoded(luminance);
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel));
        }
    }
}

class StatusIconEngine final : public QIconEngine {
public:
    StatusIconEngine(QString svgPath, QString themeName, bool dimmed)
        : m_svgPath(std::move(svgPath)), m_themeName(std::move(themeName)), m_dimmed(dimmed) {}

    // `size` in device pixels.
    QPixmap render(const QSize& size) const {
        // A zero or negative size, or an SVG that fails to load, gives a null pixmap.
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        QSvgRenderer renderer(m_svgPath);
        if (!renderer.isValid())
            return {};
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        if (m_dimmed)
            turnToSameLightnessGreys(image);
        return QPixmap::fromImage(std::move(image));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // Drawn in device pixels and placed in logical ones: at ratio 2, a 22×22 square renders
        // 44×44.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        const QPixmap pixmap = render(QSize(side, side) * ratio);
        // Centred in a non-square rect: in a 32×22 rect at x 0, the 22-pixel square starts at x 5.
        painter->drawPixmap(QRectF(rect.x() + (rect.width() - side) / 2.0,
                                   rect.y() + (rect.height() - side) / 2.0, side, side),
                            pixmap, pixmap.rect());
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override { return render(size); }

    // Qt asks with the size already in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal) override {
        return render(size);
    }

    // The sizes trays draw at, so a StatusNotifierItem host is handed a picture drawn for its own
    // size rather than one it has to shrink.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }

    QString iconName() override { return m_themeName; }
    QIconEngine* clone() const override { return new StatusIconEngine(m_svgPath, m_themeName, m_dimmed); }
    QString key() const override { return QStringLiteral("StatusIcon"); }

private:
    QString m_svgPath;
    QString m_themeName;
    bool m_dimmed;
};

} // namespace

QIcon statusIcon(const QString& svgPath, const QString& themeName, bool dimmed) {
    return QIcon(new StatusIconEngine(svgPath, themeName, dimmed));
}

} // namespace Platform
