// The real quillstack binary under the test session: a C++ snippet copied with xclip and selected
// in the panel shows highlight.js colours in the preview pane (read back from the X server's
// pixels), and a plain sentence shows none; JavaScript whose regular expressions score as Markdown
// opens as highlighted code too; prose copied from a general text editor is text; HTML nested a
// hundred thousand deep shows its words. Keys are real X input from xdotool.
#include "MarkdownLookalikes.h"
#include "RunningQuillstack.h"
#include "TestSession.h"

#include <QDir>
#include <QFile>

#include <QColor>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest/QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// The panel's layout: the list column, the gap and the margins around the preview column.
constexpr int kPreviewLeft = 14 + 340 + 12;
constexpr int kPreviewRightMargin = 14;
// The pane's header above and the bar and footer below its content, with room to spare.
constexpr int kContentTop = 140;
constexpr int kContentBottomFromPanelBottom = 110;

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(5000);
}

// The pixels of `area` in `window` that `counts` takes, as the X server has them.
int countPixels(quint32 window, const QRect& area, const std::function<bool(const QColor&)>& counts) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr);
    int count = 0;
    if (image && xcb_get_image_data_length(image) >= area.width() * area.height() * 4) {
        const uint8_t* data = xcb_get_image_data(image);
        for (int i = 0; i < area.width() * area.height(); ++i) {
            if (counts(QColor(data[i * 4 + 2], data[i * 4 + 1], data[i * 4])))
                ++count;
        }
    }
    std::free(image);
    xcb_disconnect(c);
    return count;
}

// Pixels in the hues of xcode's keywords (#aa0d91) and strings (#c41a16), however much the text's
// edges blend them with the background: nothing else in the panel has those hues at that strength.
int highlightPixels(quint32 window, const QRect& area) {
    return countPixels(window, area, [](const QColor& pixel) {
        const int hue = pixel.hsvHue();
        const bool keyword = hue >= 295 && hue <= 325;
        const bool string = hue <= 8 || hue >= 355;
        return (keyword || string) && pixel.hsvSaturationF() > 0.35 && pixel.valueF() > 0.3;
    });
}

// Pixels of text drawn dark on the light pane: few where the pane shows only a mark or two.
int inkPixels(quint32 window, const QRect& area) {
    return countPixels(window, area, [](const QColor& pixel) { return pixel.valueF() < 0.45; });
}

quint32 focusedWindow() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const quint32 window = reply ? reply->focus : 0;
    std::free(reply);
    xcb_disconnect(c);
    return window;
}

QSize windowSize(quint32 window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const QSize size = reply ? QSize(reply->width, reply->height) : QSize();
    std::free(reply);
    xcb_disconnect(c);
    return size;
}

class PreviewEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true, "windowPosition": "center"})"))
            << qPrintable(quillstack.log());
    }

    void copyText(const QByteArray& text) {
        ASSERT_TRUE(RunningQuillstack::copyText(text));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.storedTexts().value(0) == QString::fromUtf8(text); }, 10000))
            << qPrintable(quillstack.log());
    }

    // Shows the panel with the hot key; returns its window, which has the keyboard focus then.
    quint32 showPanel() {
        xdotool({"key", "--clearmodifiers", "shift+super+v"});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return quillstack.log().contains(QStringLiteral("panel shown")); }, 5000))
            << qPrintable(quillstack.log());
        quint32 panel = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                panel = focusedWindow();
                return windowSize(panel).width() >= 860;
            },
            5000));
        return panel;
    }

    // The pane's content in the panel `panel`.
    static QRect contentArea(quint32 panel) {
        const QSize size = windowSize(panel);
        return {kPreviewLeft, kContentTop, size.width() - kPreviewLeft - kPreviewRightMargin,
                size.height() - kContentTop - kContentBottomFromPanelBottom};
    }

    // A window of the program `windowClass` in front, with the keyboard focus.
    std::unique_ptr<TestSession::Child> openWindow(const QString& windowClass) {
        auto window = std::make_unique<TestSession::Child>(QStringLiteral(QS_TEST_WINDOW),
                                                           QStringList{"--class", windowClass});
        const quint32 id = window->waitForLine(QStringLiteral("window ")).value_or(QString()).toUInt();
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(TestSession::waitForInputFocus(id));
        return window;
    }

    RunningQuillstack quillstack;
};

TEST_F(PreviewEndToEnd, CopiedCodeShowsHighlightColoursAndASentenceDoesNot) {
    copyText("#include <vector>\n\nint main() {\n    std::vector<int> values{1, 2, 3};\n"
             "    for (int v : values) {\n        if (v > 1)\n            return v;\n    }\n"
             "    return 0; // \"done\"\n}\n");
    ASSERT_EQ(quillstack.storedValues(QStringLiteral("typeRaw")).value(0), QStringLiteral("code"));
    copyText("Lunch is at noon on Friday, in the small room.");

    const quint32 panel = showPanel();
    const QSize size = windowSize(panel);
    ASSERT_GE(size.width(), 860) << qPrintable(quillstack.log());
    const QRect content(kPreviewLeft, kContentTop, size.width() - kPreviewLeft - kPreviewRightMargin,
                        size.height() - kContentTop - kContentBottomFromPanelBottom);

    // The sentence is on top and previewed first: it stays plain, for as long as colours would take
    // to come.
    QTest::qWait(1500);
    EXPECT_EQ(highlightPixels(panel, content), 0);

    // Selecting the snippet: the engine starts on first use and colours the code.
    xdotool({"key", "Down"});
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return highlightPixels(panel, content) > 40; }, 10000))
        << qPrintable(quillstack.log());
    RecordProperty("selection_to_colours_ms", static_cast<int>(timer.elapsed()));

    xdotool({"key", "Up"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return highlightPixels(panel, content) == 0; }, 30000))
        << "back on the sentence";
}

// JavaScript whose regular expressions read as Markdown links (and so opened rendered, as a
// paragraph with links) opens as the code it is, in highlight.js colours.
TEST_F(PreviewEndToEnd, CodeWhoseRegularExpressionsLookLikeMarkdownShowsHighlightColours) {
    const QString code = MarkdownLookalikes::code().front().text;
    copyText(code.toUtf8());
    ASSERT_EQ(quillstack.storedValues(QStringLiteral("typeRaw")).value(0), QStringLiteral("code"));

    const quint32 panel = showPanel();
    ASSERT_GE(windowSize(panel).width(), 860) << qPrintable(quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor([&] { return highlightPixels(panel, contentArea(panel)) > 40; }, 10000))
        << qPrintable(quillstack.log());
}

// Prose copied from a general text editor is text, shown as text; the same from a programmers' editor
// counts toward code. Both editors are installed as Debian installs them: their desktop files name
// the window classes they have.
TEST_F(PreviewEndToEnd, ProseFromAGeneralTextEditorIsTextAndFromAProgrammersEditorCode) {
    const QString applications = quillstack.homePath(QStringLiteral("data/applications"));
    ASSERT_TRUE(QDir().mkpath(applications));
    for (const auto& [id, name, windowClass] : {std::tuple{"org.gnome.gedit", "Text Editor", "gedit"},
                                                std::tuple{"org.kde.kate", "Kate", "kate"}}) {
        QFile entry(applications + QStringLiteral("/%1.desktop").arg(QLatin1String(id)));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + windowClass +
                    "\nStartupWMClass=" + windowClass + "\n");
    }
    const QByteArray prose = "Dear Anna,\nThanks for the notes from class. I will return them on Monday.\n"
                             "Let me know if you need anything else.";
    {
        const auto gedit = openWindow(QStringLiteral("gedit,Gedit"));
        copyText(prose);
    }
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("sourceAppBundleID")).value(0),
              QStringLiteral("org.gnome.gedit"));
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("typeRaw")).value(0), QStringLiteral("text"));
    {
        const auto kate = openWindow(QStringLiteral("kate,kate"));
        copyText(prose + " Kate");
    }
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("sourceAppBundleID")).value(0),
              QStringLiteral("org.kde.kate"));
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("typeRaw")).value(0), QStringLiteral("code"));
}

// A page of spans nested a hundred thousand deep, offered with its text beside it as browsers do:
// the preview shows its words (before, the ellipsis of a cut alone, the text lying beyond the markup
// read).
TEST_F(PreviewEndToEnd, HtmlNestedAHundredThousandDeepShowsItsWords) {
    const QByteArray sentence = "Quarterly report: revenue grew in every region this spring.";
    QByteArray html;
    for (int level = 0; level < 100000; ++level)
        html += "<span>";
    html += sentence;
    for (int level = 0; level < 100000; ++level)
        html += "</span>";
    QStringList offers;
    for (const auto& [target, bytes] : {std::pair{"UTF8_STRING", sentence}, std::pair{"text/html", html}}) {
        const QString path = quillstack.homePath(QStringLiteral("offer-%1").arg(offers.size()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        offers << QLatin1String(target) + u'=' + path;
    }
    TestSession::Child owner(QStringLiteral(QS_TEST_SELECTION_OWNER), offers);
    ASSERT_TRUE(owner.waitForLine(QStringLiteral("owner")).has_value());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts().value(0) == QString::fromUtf8(sentence); }, 10000))
        << qPrintable(quillstack.log());
    ASSERT_EQ(quillstack.storedValues(QStringLiteral("typeRaw")).value(0), QStringLiteral("richText"));

    const quint32 panel = showPanel();
    ASSERT_GE(windowSize(panel).width(), 860) << qPrintable(quillstack.log());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quillstack.log().contains(QStringLiteral("rich text ")); }, 20000))
        << qPrintable(quillstack.log());
    EXPECT_TRUE(quillstack.log().contains(QStringLiteral("rich text formatted")))
        << qPrintable(quillstack.log());
    // The sentence is some thousand dark pixels; an ellipsis alone a few dozen.
    // The pane shows what it settled on at its next paint: the sentence must still be there a
    // while after (before, the ellipsis replaced it).
    QTest::qWait(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return inkPixels(panel, contentArea(panel)) > 400; }, 5000))
        << inkPixels(panel, contentArea(panel));
}

} // namespace
