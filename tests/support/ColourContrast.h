#pragma once

#include <QImage>
#include <QRgb>

#include <algorithm>
#include <cmath>

// Colours as a person tells them apart: relative luminance and the WCAG contrast ratio between two
// luminances (3:1 is the least for a graphic to be made out), and how colourful a picture is.
namespace ColourContrast {

inline double luminance(QRgb pixel) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
}

inline double ratio(double luminanceA, double luminanceB) {
    return (std::max(luminanceA, luminanceB) + 0.05) / (std::min(luminanceA, luminanceB) + 0.05);
}

inline double ratio(QRgb a, QRgb b) {
    return ratio(luminance(a), luminance(b));
}

// The largest spread between the channels of one pixel: 0 for a picture in greys.
inline int chroma(const QImage& image) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            most = std::max(most, std::max({qRed(p), qGreen(p), qBlue(p)}) -
                                      std::min({qRed(p), qGreen(p), qBlue(p)}));
        }
    return most;
}

} // namespace ColourContrast
