/*
 * Tests the widget-side tray and the rendered status icon. The tray menu is rebuilt from the
 * builder each time it is about to show, and a chosen action runs only after control returns to
 * the event loop. Every SVG in the icon directory must render visible pixels. The capturing form
 * and the dimmed paused form are judged on rendered pixels: outline contrast against a dark and a
 * light panel, glyph against badge, how much their glyph shapes differ, and colourfulness. Helpers
 * render a form, pick out nearly opaque pixels and their outline, and mask the light glyph by a
 * luminance threshold.
 */
#include <Platform/Tray/QtSystemTray.h>
#include <Platform/Tray/StatusIcon.h>

#include <ColourContrast.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const QString kIcons = QStringLiteral(QS_TEST_SOURCE_DIR "/resources/icons");

// Returns the first QMenu among all widgets, so the calling test must have no other menu alive.
QMenu* trayMenu() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget))
            return menu;
    return nullptr;
}

// A shortcut-less entry reads as "text|" and a separator as "-".
QStringList describe(const QMenu& menu) {
    QStringList entries;
    for (const QAction* action : menu.actions())
        entries.append(action->isSeparator() ? QStringLiteral("-")
                                             : action->text() + QLatin1Char('|') +
                                                   action->shortcut().toString(QKeySequence::PortableText));
    return entries;
}

TEST(QtSystemTray, MenuIsRebuiltFromTheModelEachTimeItOpens) {
    Platform::QtSystemTray tray(kIcons);
    int opened = 0;
    QStringList ran;
    tray.setMenuBuilder([&] {
        ++opened;
        Platform::MenuModel model;
        model.push_back({opened == 1 ? "Pause Monitoring" : "Resume Monitoring", {}, [&] {
                             ran.append("pause");
                         }});
        model.push_back(Platform::MenuEntry::separator());
        model.push_back({"Quit Quillstack", "Ctrl+Q", [&] {
                             ran.append("quit");
                         }});
        return model;
    });
    tray.show("quillstack-status", "Quillstack");
    QMenu* menu = trayMenu();
    ASSERT_NE(menu, nullptr);
    // show has already run the builder once, so opened is 1 and the first title is Pause.
    EXPECT_EQ(describe(*menu), (QStringList{"Pause Monitoring|", "-", "Quit Quillstack|Ctrl+Q"}));

    // Emitting the signal by hand stands for a user opening the menu; the builder runs again with
    // opened at 2.
    emit menu->aboutToShow();
    EXPECT_EQ(describe(*menu), (QStringList{"Resume Monitoring|", "-", "Quit Quillstack|Ctrl+Q"}));

    // Actions run after the menu has closed, not inside its event handling.
    menu->actions().constLast()->trigger();
    // The trigger has returned, yet nothing has run; the action waits for the event loop, which
    // qWaitFor spins.
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 2000));
    EXPECT_EQ(ran, QStringList{"quit"});
}

TEST(QtSystemTray, EveryIconRendersFromItsSvg) {
    const QDir icons(kIcons);
    const QStringList files = icons.entryList({"*.svg"}, QDir::Files);
    for (const char* status : {"quillstack-status.svg", "quillstack-status-paused.svg",
                               "quillstack-status-symbolic.svg", "quillstack-status-paused-symbolic.svg"})
        EXPECT_TRUE(files.contains(status)) << status;
    // Each file, rendered at 32×32, must hold at least one pixel with nonzero alpha.
    for (const QString& file : files) {
        const QImage image = QIcon(icons.filePath(file)).pixmap(32, 32).toImage();
        ASSERT_FALSE(image.isNull()) << qPrintable(file);
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << qPrintable(file) << " renders empty";
    }
}

using ColourContrast::luminance;

// What a person sees of the status icon on a panel.
struct IconForm {
    // name labels the trace, symbol is the file stem of the SVG, and dimmed is passed on to
    // statusIcon.
    const char* name;
    const char* symbol;
    bool dimmed;
};
// As the application shows them: capturing, and paused (dimmed).
const IconForm kForms[] = {{"capturing", "quillstack-status", false},
                           {"paused", "quillstack-status-paused", true}};
const QRgb kDarkPanel = qRgb(0x30, 0x30, 0x30);
const QRgb kLightPanel = qRgb(0xf0, 0xf0, 0xf0);

QImage renderForm(const IconForm& form, int size, qreal scale) {
    const QIcon icon =
        Platform::statusIcon(QDir(kIcons).filePath(QLatin1String(form.symbol) + ".svg"), {}, form.dimmed);
    // The pixmap is size × scale device pixels on a side (16 at scale 2 gives 32), and the
    // conversion gives every image the same format for pixel reads and comparison.
    return icon.pixmap(QSize(size, size), scale).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixels the icon covers (nearly) opaquely.
bool solid(const QImage& image, int x, int y) {
    // Out-of-range coordinates count as not solid, so the pixels on the image's border always
    // count as outline. The threshold is 230 of 255 alpha.
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qAlpha(image.pixel(x, y)) >= 230;
}

// Luminances of the solid pixels, sorted.
std::vector<double> solidLuminances(const QImage& image) {
    std::vector<double> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (solid(image, x, y))
                values.push_back(luminance(image.pixel(x, y)));
    // Sorted so that percentiles can be read by index.
    std::sort(values.begin(), values.end());
    return values;
}

// Share of the icon's outline (solid pixels beside a non-solid one or the edge) that stands at
// least 3:1 apart from the panel.
double legibleOutline(const QImage& image, QRgb panel) {
    int outline = 0;
    int legible = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!solid(image, x, y))
                continue;
            // A pixel whose four neighbours are all solid is interior and is skipped.
            if (solid(image, x - 1, y) && solid(image, x + 1, y) && solid(image, x, y - 1) &&
                solid(image, x, y + 1))
                continue;
            ++outline;
            if (ColourContrast::ratio(image.pixel(x, y), panel) >= 3.0)
                ++legible;
        }
    // An image with no outline scores 0, so an empty render fails the 0.9 checks.
    return outline == 0 ? 0.0 : double(legible) / outline;
}

// Which pixels belong to the light glyph rather than the badge it stands on.
std::vector<bool> glyphMask(const QImage& image) {
    const std::vector<double> values = solidLuminances(image);
    // Threshold halfway between the 10th and 90th percentile luminance; with 100 solid pixels
    // these are values[10] and values[90]. The image needs at least one solid pixel for these
    // indices.
    const double middle = (values[values.size() / 10] + values[values.size() * 9 / 10]) / 2.0;
    std::vector<bool> mask;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask.push_back(solid(image, x, y) && luminance(image.pixel(x, y)) > middle);
    return mask;
}

// At the sizes panels draw status icons, on a dark and a light panel, both forms are made out: the
// badge's outline stands apart from either panel and the glyph from the badge.
TEST(StatusIcon, BothFormsStandOutOnDarkAndLightPanelsAtTraySizes) {
    // Two forms, three sizes and two scales give twelve cases.
    for (const IconForm& form : kForms)
        for (const int size : {16, 22, 24})
            for (const qreal scale : {1.0, 2.0}) {
                SCOPED_TRACE(QStringLiteral("%1 at %2 px, scale %3")
                                 .arg(form.name)
                                 .arg(size)
                                 .arg(scale)
                                 .toStdString());
                const QImage image = renderForm(form, size, scale);
                ASSERT_EQ(image.size(), QSize(size, size) * scale);
                EXPECT_GE(legibleOutline(image, kDarkPanel), 0.9) << "on #303030";
                EXPECT_GE(legibleOutline(image, kLightPanel), 0.9) << "on #f0f0f0";
                const std::vector<double> values = solidLuminances(image);
                // More than half the pixels must be solid; at 16 px and scale 2 that means more
                // than 512 of 1024. This also leaves enough values for the percentile reads below.
                ASSERT_GT(values.size(), image.width() * image.height() / 2u);
                // The 10th and 90th percentile luminances stand for the badge and the glyph, which
                // must be at least 3:1 apart.
                EXPECT_GE(ColourContrast::ratio(values[values.size() / 10], values[values.size() * 9 / 10]),
                          3.0)
                    << "glyph against badge";
            }
}

// Paused is told from capturing by its shape, not only by its colour, and it is drawn in greys.
TEST(StatusIcon, PausedDiffersFromCapturingInShapeAndIsGrey) {
    for (const int size : {16, 22, 24}) {
        SCOPED_TRACE(size);
        const QImage capturing = renderForm(kForms[0], size, 1.0);
        const QImage paused = renderForm(kForms[1], size, 1.0);
        const std::vector<bool> a = glyphMask(capturing);
        const std::vector<bool> b = glyphMask(paused);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            differing += a[i] != b[i];
        // At least an eighth of the pixels must differ between the two glyph masks; at 16 px that
        // is 32 of 256.
        EXPECT_GE(differing, a.size() / 8) << "glyphs of the two forms";

        // Capturing must be clearly coloured, while paused must be nearly grey.
        EXPECT_GT(ColourContrast::chroma(capturing), 60);
        EXPECT_LE(ColourContrast::chroma(paused), 2);
    }
}

} // namespace
