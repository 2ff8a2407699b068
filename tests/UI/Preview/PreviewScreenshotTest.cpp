// Screenshots for a person to look at, light and dark: the pane for every kind inside the real
// history panel, Quick Look and the editor's promotion card over it.
#include "PreviewFixture.h"

#include <Analysis/CodeDetector.h>
#include <Storage/HistoryStore.h>
#include <UI/HistoryWindow/HistoryView.h>
#include <UI/LargeText/LargeTextEditor.h>
#include <UI/Preview/AsyncImagePreview.h>
#include <UI/Preview/CodePreview.h>
#include <UI/Preview/QuickLookView.h>
#include <UI/Preview/RichTextPreview.h>

#include <HostileHtml.h>
#include <MarkdownLookalikes.h>

#include <QBuffer>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

class PreviewScreenshotTest : public PreviewFixture {
protected:
    // The history database sits in the fixture's directory and uses the fixture's image storage
    // and defaults; the screenshot directory is created here, so every later save has a place to
    // write.
    void SetUp() override {
        PreviewFixture::SetUp();
        HistoryStore::Options options;
        options.databasePath = dir.filePath(QStringLiteral("history.sqlite"));
        options.images = images.get();
        options.defaults = &defaults;
        store = HistoryStore::open(options);
        ASSERT_TRUE(store);
        ASSERT_TRUE(QDir().mkpath(directory));
    }

    // Adds an item and returns the copy the store holds, filling in what the caller left unset: a
    // fresh random dedupe key, so each call gets a key of its own unless the caller gave one, and
    // a default source application.
    ClipboardItemPtr add(NewClipboardItem content) {
        if (content.dedupeKey.isEmpty())
            content.dedupeKey = QUuid::createUuid().toString();
        if (!content.sourceAppBundleID) {
            content.sourceAppBundleID = QStringLiteral("org.gnome.TextEditor");
            content.sourceAppName = QStringLiteral("Text Editor");
        }
        const ClipboardItemPtr made = ClipboardItem::make(std::move(content));
        // The write is waited for before the lookup below, so store->item finds the item even when
        // it was written in the background.
        store->add(made);
        // A big item is written in the background, and listed once written.
        store->waitForWrites();
        return store->item(made->id());
    }
    // Builds a plain item of the given type; its content tags come from the classifier run on the
    // same text, and the language is passed through unchanged, so code items get the language
    // their entry names.
    ClipboardItemPtr add(ItemType type, const QString& text, std::optional<QString> language = std::nullopt) {
        NewClipboardItem content;
        content.type = type;
        content.plainText = text;
        content.detectedLanguage = std::move(language);
        content.contentTagsRaw = ContentClassifier::tagsRaw(text);
        return add(std::move(content));
    }

    // Builds a history panel over the test store, shown and made ready as before opening. The
    // callbacks are left empty, no application has an icon, the accessibility check always passes,
    // and the shortcut text is fixed, so nothing in the shots depends on the desktop.
    std::unique_ptr<HistoryView> makeView() {
        HistoryViewCallbacks callbacks;
        HistoryViewServices viewServices;
        viewServices.images = images.get();
        viewServices.workspace = &workspace;
        viewServices.defaults = &defaults;
        viewServices.appIcon = [](const QString&) {
            return QIcon();
        };
        viewServices.accessibilityTrusted = [] {
            return true;
        };
        viewServices.showHistoryKeys = [] {
            return QStringLiteral("Shift+Super+V");
        };
        auto view = std::make_unique<HistoryView>(*store, callbacks, viewServices);
        view->show();
        view->prepareForShow();
        return view;
    }

    // The panel as the desktop shows it, over a plain backdrop.
    static QImage shoot(HistoryView& view, bool dark, const QRect& area) {
        // A failed settle is only reported, so the shot is still taken and saved.
        EXPECT_TRUE(Settle::untilAtRest({&view}));
        // The image is twice the area in pixels with a device pixel ratio of 2, so a 400×600 area
        // becomes an 800×1200 image drawn at its logical size.
        QImage shot(area.size() * 2, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(2);
        // The backdrop is filled first, so the translucent parts of the panel show over a fixed
        // colour for each appearance.
        shot.fill(dark ? QColor(20, 20, 24) : QColor(200, 205, 215));
        // Only the given region of the view is painted, with its top-left corner at the image's
        // origin.
        view.render(&shot, {}, QRegion(area), QWidget::DrawChildren);
        return shot;
    }

    void save(const QImage& shot, const QString& name, bool dark) {
        const QString path =
            directory + u'/' + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
    }

    // The macro's string and "/screenshots" are joined at compile time into one literal path.
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    std::unique_ptr<HistoryStore> store;
};

TEST_F(PreviewScreenshotTest, PaneForEveryKindQuickLookAndPromotionCard) {
    // The picture is drawn and written to image storage before the item is built, so the item's
    // filename points at real PNG data.
    NewClipboardItem scan;
    scan.type = ItemType::image;
    {
        QImage image(1280, 800, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 800);
        sky.setColorAt(0, QColor(70, 130, 200));
        sky.setColorAt(1, QColor(220, 235, 250));
        painter.fillRect(image.rect(), sky);
        painter.setBrush(QColor(255, 255, 255));
        painter.drawRoundedRect(QRect(160, 140, 960, 520), 24, 24);
        painter.setPen(QColor(40, 40, 50));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 64, QFont::Bold));
        painter.drawText(QRect(160, 200, 960, 200), Qt::AlignCenter, QStringLiteral("Quarterly report"));
        painter.end();
        scan.imageFilename = QStringLiteral("4F0C6B0E-SCREENSHOT.png");
        images->write(*scan.imageFilename, [&] {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return png;
        }());
    }
    // The recognised text and its tags are set by hand, so the pane has text to show below the
    // picture.
    scan.ocrText = QStringLiteral("Quarterly report\nRevenue up 12% on last year");
    scan.contentTagsRaw = ContentClassifier::tagsRaw(*scan.ocrText);
    NewClipboardItem snippet;
    snippet.type = ItemType::snippet;
    snippet.snippetTitle = QStringLiteral("Sign-off");
    snippet.plainText = QStringLiteral("Kind regards,\nAnna Kowalska\nRelease team");
    snippet.dedupeKey = QStringLiteral("snippet:") + QUuid::createUuid().toString();

    // Each kind pairs a file name with a function that adds its item, and the loop below calls
    // them in order, so "code" is shown[2] and "image" is shown[3].
    const struct {
        const char* name;
        std::function<ClipboardItemPtr()> add;
    } kinds[] = {
        {"text",
         [&] {
             return add(ItemType::text,
                        QStringLiteral("Meeting notes: ship the release on Friday, then write "
                                       "the changelog and tell the team in the channel."));
         }},
        {"markdown",
         [&] {
             return add(ItemType::text, QStringLiteral("# Release plan\n\n- Freeze on **Monday**\n- "
                                                       "Ship on Friday\n\n> Tell the team first."));
         }},
        {"code",
         [&] {
             return add(ItemType::code,
                        QStringLiteral(
                            "#include <iostream>\n\n// Greets whoever runs it.\nint main(int argc, char** "
                            "argv) {\n    const char* name = argc > 1 ? argv[1] : \"world\";\n    "
                            "std::cout << \"Hello, \" << name << \"!\\n\";\n    return 0;\n}\n"),
                        QStringLiteral("cpp"));
         }},
        {"image",
         [&] {
             return add(scan);
         }},
        {"link",
         [&] {
             return add(ItemType::url, QStringLiteral("https://www.debian.org/releases/bookworm/"));
         }},
        {"color",
         [&] {
             return add(ItemType::color, QStringLiteral("#3E8EDE"));
         }},
        {"snippet",
         [&] {
             return add(snippet);
         }},
        {"json",
         [&] {
             return add(ItemType::code,
                        QStringLiteral(
                            "{\"name\": \"quillstack\", \"version\": \"0.1.0\", \"tags\": [\"clipboard\", "
                            "\"linux\"], \"contact\": \"anna.kowalska@example.com\"}"),
                        QStringLiteral("json"));
         }},
        {"richtext",
         [&] {
             NewClipboardItem page;
             page.type = ItemType::richText;
             page.plainText = QStringLiteral(
                 "Release notes\nThe clipboard now keeps formatting copied from web pages.\nBold, italic "
                 "and links stay\nLists and tables too\nVersion\tDate\n0.2\t14 May");
             page.richData = QByteArray(
                 "<meta charset='utf-8'><h2 style=\"color:#202124;font-family:Arial\">Release notes</h2>"
                 "<p style=\"color:#202124;background-color:#ffffff\">The clipboard now keeps "
                 "<b>formatting</b> copied from <a href=\"https://example.org\">web pages</a>.</p>"
                 "<ul><li><b>Bold</b>, <i>italic</i> and <u>links</u> stay</li><li>Lists and "
                 "<code>tables</code> too</li></ul><table border=\"1\" cellpadding=\"4\"><tr><th>Version</th>"
                 "<th>Date</th></tr><tr><td>0.2</td><td>14 May</td></tr></table>");
             page.sourceAppBundleID = QStringLiteral("firefox-esr");
             page.sourceAppName = QStringLiteral("Firefox ESR");
             return add(page);
         }},
        // A page whose tables nest deeper than the preview lays out as tables: the inner ones show
        // as lines of their cells' text.
        {"richtext-nested-tables",
         [&] {
             // The page's plain text is its words joined with spaces, so the same words can show
             // with or without the tables.
             const HostileHtml::Document nested = HostileHtml::nestedTables(8);
             NewClipboardItem page;
             page.type = ItemType::richText;
             page.plainText = nested.words.join(u' ');
             page.richData = nested.html;
             return add(page);
         }},
        // JavaScript whose regular expressions read as Markdown links: it opens as code.
        {"code-regular-expressions",
         [&] {
             // The language comes from the code detector, as it would for a copy, not from a name
             // given by hand.
             const QString code = MarkdownLookalikes::code().front().text;
             return add(ItemType::code, code, CodeDetector::guessLanguage(code));
         }},
        // A page whose text lies inside spans nested a hundred thousand deep: its words show, flatter.
        {"richtext-nested-spans",
         [&] {
             const QByteArray sentence = "Quarterly report: revenue grew in every region this spring.";
             NewClipboardItem page;
             page.type = ItemType::richText;
             page.plainText = QString::fromUtf8(sentence) + QStringLiteral("\nDetails follow.");
             // A hundred thousand opening spans, the bold sentence, then a hundred thousand
             // closing spans, with a short paragraph after them.
             page.richData = QByteArray("<span>").repeated(100000) + "<b>" + sentence + "</b>" +
                             QByteArray("</span>").repeated(100000) + "<p>Details <i>follow</i>.</p>";
             return add(page);
         }},
    };
    // Every item is added once, before either appearance is shot, so both appearances show the
    // same items.
    QList<std::pair<QString, ClipboardItemPtr>> shown;
    for (const auto& kind : kinds)
        shown.append({QString::fromLatin1(kind.name), kind.add()});
    // A JSON export of several megabytes on one line, for the large-text editor.
    const ClipboardItemPtr bigExport = [&] {
        QString json = QStringLiteral("{\"orders\": [");
        // Orders are added until the text reaches 4 × 1024 × 1024 = 4,194,304 characters. Totals
        // run from 10 to 909 and repeat: order 905 gets 905 % 900 + 10 = 15.
        for (int i = 0; json.size() < 4 * 1024 * 1024; ++i)
            json += QStringLiteral(
                        "{\"id\": %1, \"customer\": \"Anna Kowalska\", \"total\": \"%2.50\u00a0z\u0142\", "
                        "\"status\": \"shipped\"}, ")
                        .arg(i)
                        .arg(i % 900 + 10);
        NewClipboardItem content;
        content.plainText = json + QStringLiteral("{}]}");
        // This item is added directly rather than through add(), so it keeps this fixed key and
        // its default type, and the item built here is returned rather than the stored copy.
        content.dedupeKey = QStringLiteral("txt:export");
        const ClipboardItemPtr made = ClipboardItem::make(std::move(content));
        store->add(made);
        // A long text is written to the history in the background.
        store->waitForWrites();
        return made;
    }();

    // Flags of many countries and families among words: a text whose layout costs far more than
    // its length, for the large-text editor.
    const ClipboardItemPtr flagsLine = [&] {
        QString line = QStringLiteral("Who comes to the summer meeting: ");
        const char* countries[] = {"PL", "DE", "FR", "IT", "ES", "PT", "NL", "BE", "SE", "NO", "FI", "DK",
                                   "IE", "GB", "US", "CA", "MX", "BR", "AR", "JP", "KR", "IN", "AU", "NZ"};
        // There are 400 flags over the 24 codes in turn (flag 25 is index 1, "DE"), and the family
        // phrase follows every 40th flag, ten times in all.
        for (int i = 0; i < 400; ++i) {
            const char* code = countries[i % std::size(countries)];
            // Each letter maps to a regional indicator symbol counted from U+1F1E6 for 'A': "PL"
            // gives U+1F1F5 and U+1F1F1.
            const char32_t flag[] = {char32_t(0x1F1E6 + code[0] - 'A'), char32_t(0x1F1E6 + code[1] - 'A')};
            line += QString::fromUcs4(flag, 2);
            if (i % 40 == 39)
                line += QStringLiteral(" and their families \U0001F468\u200d\U0001F469\u200d\U0001F467 ");
        }
        return add(ItemType::text, line);
    }();
    // A picture whose file was removed while the program ran.
    const ClipboardItemPtr missingPicture = [&] {
        // The filename is never written to image storage, so the item refers to a file that isn't
        // there.
        NewClipboardItem gone;
        gone.type = ItemType::image;
        gone.imageFilename = QStringLiteral("5A1E0D9C-REMOVED.png");
        return add(gone);
    }();

    // A new panel is made for each appearance after it is set, so the panel starts in that scheme.
    for (const bool dark : {false, true}) {
        setDark(dark);
        auto view = makeView();
        // Selects an item and waits up to 20 seconds for whichever slow previews the pane holds. A
        // timed-out wait is not checked, so a shot is still taken.
        auto showItem = [&](const ClipboardItemPtr& item) {
            // Snippets have a filter of their own.
            view->model().chooseFilter(item->type() == ItemType::snippet ? ItemFilter::snippets
                                                                         : ItemFilter::all);
            view->model().commitSelection(item->id(), false);
            PreviewPane* pane = view->previewPane();
            if (auto* code = pane->findChild<CodePreview*>()) {
                if (!code->isHighlighted())
                    QSignalSpy(code, &CodePreview::highlightingSettled).wait(20000);
            }
            if (auto* picture = pane->findChild<AsyncImagePreview*>()) {
                if (!picture->hasFullImage())
                    QSignalSpy(picture, &AsyncImagePreview::fullImageLoaded).wait(20000);
            }
            if (auto* rich = pane->findChild<RichTextPreview*>(); rich && !rich->isSettled())
                QSignalSpy(rich, &RichTextPreview::settled).wait(20000);
            return pane;
        };
        // The preview column, with a little of the panel around it.
        const QRect column = [&] {
            const QWidget* host = view->previewPane()->parentWidget();
            // The host's rectangle in the view's coordinates, grown by 8 on each side: a 300×500
            // host at (200, 40) gives (192, 32, 316, 516).
            return QRect(host->mapTo(view.get(), QPoint()), host->size()).adjusted(-8, -8, 8, 8);
        }();
        for (const auto& [name, item] : shown) {
            showItem(item);
            save(shoot(*view, dark, column), QStringLiteral("preview-") + name, dark);
        }
        // The picture's recognised text, further down its scrolling column.
        auto* picture = showItem(shown[3].second)->findChild<AsyncImagePreview*>();
        // The view must be at rest before scrolling, so the scroll bar's maximum covers the
        // laid-out text.
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        picture->verticalScrollBar()->setValue(picture->verticalScrollBar()->maximum());
        save(shoot(*view, dark, column), QStringLiteral("preview-image-text"), dark);
        // Editing starts on the first item, the plain text.
        showItem(shown.first().second)->beginEditing();
        save(shoot(*view, dark, column), QStringLiteral("preview-editing"), dark);
        // The large-text editor on the export, a few words selected.
        PreviewPane* large = showItem(bigExport);
        large->beginEditing();
        auto* editor = large->findChild<LargeTextEditor*>(QStringLiteral("draft"));
        ASSERT_NE(editor, nullptr);
        if (editor->isLoading())
            QSignalSpy(editor, &LargeTextEditor::loaded).wait(20000);
        // The header and footer are made again once the long text's analysis is in.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return large->findChild<QWidget*>(QStringLiteral("characterCount")); },
                            Settle::kDeadlineMs));
        editor->setFocus();
        // The second call extends the selection, so characters 30 to 54 are selected.
        editor->setCursorPosition(30);
        editor->setCursorPosition(55, true);
        save(shoot(*view, dark, column), QStringLiteral("preview-editing-large"), dark);
        // Composing a name with an input method: the part being converted marked, its own cursor.
        editor->setCursorPosition(editor->text().indexOf(QStringLiteral("Anna Kowalska")));
        QTextCharFormat converting;
        converting.setBackground(editor->palette().brush(QPalette::Highlight));
        converting.setForeground(editor->palette().brush(QPalette::HighlightedText));
        // The two attributes mark the first two characters being composed in the highlight colours
        // and put a visible cursor after them.
        QInputMethodEvent composing(QStringLiteral("山田花子"),
                                    {{QInputMethodEvent::TextFormat, 0, 2, QTextFormat(converting)},
                                     {QInputMethodEvent::Cursor, 2, 1, QVariant()}});
        QCoreApplication::sendEvent(editor, &composing);
        save(shoot(*view, dark, column), QStringLiteral("preview-editing-large-composing"), dark);
        // An empty input-method event ends the composition, so it does not carry into the next
        // item.
        QInputMethodEvent cancelled;
        QCoreApplication::sendEvent(editor, &cancelled);
        // The line of flags in the large-text editor: pieces of bounded cost, each starting a row.
        PreviewPane* costly = showItem(flagsLine);
        costly->beginEditing();
        ASSERT_NE(costly->findChild<LargeTextEditor*>(QStringLiteral("draft")), nullptr);
        save(shoot(*view, dark, column), QStringLiteral("preview-editing-large-flags"), dark);
        // Editing is cancelled before the next item is shown.
        costly->cancelEditing();
        showItem(missingPicture);
        save(shoot(*view, dark, column), QStringLiteral("preview-image-missing"), dark);

        // Quick Look over the whole panel, on the code.
        showItem(shown[2].second);
        // Space with no modifiers is the key handled for Quick Look; it opens asynchronously,
        // hence the wait.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        ASSERT_TRUE(view->handleKey(space));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->quickLook() != nullptr; }, Settle::kDeadlineMs));
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        if (auto* code = view->quickLook()->findChild<CodePreview*>(); code && !code->isHighlighted())
            QSignalSpy(code, &CodePreview::highlightingSettled).wait(20000);
        // Quick Look covers the whole panel, so the shot takes the view's full rectangle.
        save(shoot(*view, dark, view->rect()), QStringLiteral("quicklook-code"), dark);
        // The selection moves to the picture while Quick Look is open; the check below allows for
        // Quick Look having closed.
        view->model().commitSelection(shown[3].second->id(), false);
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        if (auto* quickPicture =
                view->quickLook() ? view->quickLook()->findChild<AsyncImagePreview*>() : nullptr;
            quickPicture && !quickPicture->hasFullImage())
            QSignalSpy(quickPicture, &AsyncImagePreview::fullImageLoaded).wait(20000);
        save(shoot(*view, dark, view->rect()), QStringLiteral("quicklook-image"), dark);
        // The editor's promotion card is shown over the panel last, after Quick Look, and shot
        // over the whole view.
        view->showVeskPromo();
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        save(shoot(*view, dark, view->rect()), QStringLiteral("vesk-promo"), dark);
    }
}

} // namespace
