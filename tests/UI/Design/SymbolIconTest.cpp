/*
 * Checks that every symbol name the windows use can be found and drawn, and that the icons built
 * from them behave as the widgets expect. The names come from two places: the hand-kept
 * kWindowSymbols list and a regular-expression scan of the source tree, merged into one set so
 * each name is tested once. Each name is drawn in three tints and judged by inkedPixels, which
 * counts the mostly opaque pixels and checks their colour. A second test covers the disabled mode
 * of a QIcon and how unknown, path-like and empty names are rejected.
 */
#include <UI/Design/SymbolIcon.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Every symbol the windows draw: the history panel, its rows and menus, the item preview and the
// settings and onboarding windows.
const QStringList kWindowSymbols = {
    // History panel, rows, header, context menu, multi-selection bar, empty state and footer.
    "pin.fill",
    "clock",
    "magnifyingglass",
    "xmark.circle.fill",
    "checkmark",
    "app.badge",
    "chevron.down",
    "square.grid.2x2",
    "doc.text",
    "photo",
    "curlybraces",
    "link",
    "note.text",
    "envelope",
    "phone",
    "map",
    "paintpalette",
    "curlybraces.square",
    "checklist",
    "arrow.right.to.line",
    "doc.on.doc",
    "doc.on.clipboard",
    "exclamationmark.triangle.fill",
    "checkmark.circle.fill",
    "circle",
    "doc",
    // Item preview, Quick Look, Markdown preview and the editor's promotion card.
    "pencil",
    "safari",
    "text.viewfinder",
    "xmark",
    "eye",
    "leaf",
    "lock.shield",
    "arrow.down.circle.fill",
    "checkmark.square.fill",
    "square",
    "doc.richtext",
    // Settings and onboarding.
    "gearshape.fill",
    "keyboard.fill",
    "paintbrush.fill",
    "lock.fill",
    "globe",
    "plus",
    "minus",
    "square.and.arrow.down",
    "rectangle.center.inset.filled",
    "cursorarrow.click.2",
    "character.cursor.ibeam",
    "app.dashed",
    "arrow.right",
    "terminal",
    "arrow.clockwise",
    "menubar.rectangle",
    "keyboard",
    "photo.on.rectangle.angled",
};

// Symbol names written literally in the sources where they are drawn.
QSet<QString> symbolsNamedInSources() {
    // Matches a SymbolIcon::icon, SymbolIcon::pixmap or QSSectionHeader call and lazily scans on,
    // without crossing a semicolon, to the first QStringLiteral whose text is lowercase letters,
    // digits and dots. That text is capture 1, so SymbolIcon::icon(QStringLiteral("doc.text"),
    // tint) yields "doc.text". Names built any other way are covered only by kWindowSymbols.
    static const QRegularExpression call(QStringLiteral(
        R"re((?:SymbolIcon::(?:icon|pixmap)|QSSectionHeader)\s*\([^;]*?QStringLiteral\("([a-z0-9.]+)"\))re"));
    QSet<QString> names;
    // The directory macro is a string literal, so "/src" is joined to it at compile time. The
    // iterator walks every subdirectory for headers and sources.
    QDirIterator it(QStringLiteral(QS_TEST_SOURCE_DIR "/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is skipped without failing the test.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // globalMatch yields each match in the file in turn, and the set folds names that appear
        // more than once.
        for (auto match = call.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured(1));
    }
    return names;
}

// Counts only pixels at least half opaque (alpha 128 or more), so faint antialiased edges count
// neither as ink nor against the tint. A counted pixel matches the tint when each channel is
// within 2 of it. onlyTint must point somewhere valid. It starts true and is cleared by the first
// counted pixel that misses.
int inkedPixels(const QImage& image, const QColor& tint, bool* onlyTint) {
    int count = 0;
    *onlyTint = true;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            ++count;
            if (std::abs(c.red() - tint.red()) > 2 || std::abs(c.green() - tint.green()) > 2 ||
                std::abs(c.blue() - tint.blue()) > 2)
                *onlyTint = false;
        }
    return count;
}

TEST(SymbolIcon, EverySymbolTheWindowsUseIsDrawnInAnyTint) {
    // The set is seeded with the hand-kept list and then joined with the scanned names, so a name
    // found in both places is drawn only once.
    QSet<QString> names(kWindowSymbols.begin(), kWindowSymbols.end());
    names.unite(symbolsNamedInSources());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // ASSERT returns from the whole test, so the first missing symbol ends it, and the message
        // prints the file path that was looked for.
        ASSERT_TRUE(SymbolIcon::exists(name)) << SymbolIcon::filePath(name).toStdString();
        // A near-black, a near-white and a coloured tint show that the strokes take whatever
        // colour is asked for.
        for (const QColor& tint : {QColor(29, 29, 31), QColor(236, 236, 238), QColor(108, 92, 231)}) {
            // A size of 24 at a device pixel ratio of 2.0 must give a 48×48 image, as the next
            // line asserts.
            const QImage image = SymbolIcon::pixmap(name, 24, tint, 2.0).toImage();
            ASSERT_EQ(image.size(), QSize(48, 48));
            bool onlyTint = false;
            const int inked = inkedPixels(image, tint, &onlyTint);
            // 48·48 is 2304, and integer division by 40 gives 57, so at least 58 pixels must be
            // inked.
            EXPECT_GT(inked, 48 * 48 / 40) << "drawn, not empty";
            // 2304·3/4 is 1728, so an image that fills three quarters of its square fails as a
            // block.
            EXPECT_LT(inked, 48 * 48 * 3 / 4) << "a symbol, not a block";
            EXPECT_TRUE(onlyTint) << "every stroke takes the tint";
        }
    }
}

TEST(SymbolIcon, IconHonoursModesAndUnknownNamesGiveNothing) {
    const QIcon icon = SymbolIcon::icon(QStringLiteral("pin.fill"), QColor(108, 92, 231));
    ASSERT_FALSE(icon.isNull());
    // Both modes are rendered at 20×20 with a ratio of 1.0, so one image pixel is one logical
    // pixel.
    const QImage normal = icon.pixmap(QSize(20, 20), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(20, 20), 1.0, QIcon::Disabled).toImage();
    int strongest = 0;
    int strongestDisabled = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            strongest = std::max(strongest, normal.pixelColor(x, y).alpha());
            strongestDisabled = std::max(strongestDisabled, disabled.pixelColor(x, y).alpha());
        }
    // The normal mode must reach full opacity somewhere.
    EXPECT_EQ(strongest, 255);
    // The disabled mode's strongest pixel must sit within 2 of 85, about a third of 255.
    EXPECT_NEAR(strongestDisabled, 85, 2);

    EXPECT_TRUE(SymbolIcon::icon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
    EXPECT_TRUE(SymbolIcon::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    // A name that climbs out of the icon directory is refused, even though it ends in a real
    // symbol's name.
    EXPECT_FALSE(SymbolIcon::exists(QStringLiteral("../icons/pin.fill")));
    EXPECT_FALSE(SymbolIcon::exists(QString()));
}

} // namespace
