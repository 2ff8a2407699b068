/*
 * Gives each test a real HistoryStore on a SQLite file and an ImageStore directory, both inside a
 * fresh temporary directory. Helpers add text, typed, snippet and image items and bundle the
 * fixture's objects into HistoryPanelServices. RecordingPasting stands in for the panel's pasting,
 * writing each hand-over as a line in its log. Members are destroyed in reverse order: the store
 * goes before the image store it points to, and the temporary directory is removed last.
 */
#pragma once

#include <Platform/UserDefaults.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>
#include <UI/HistoryWindow/HistoryPanelController.h>
#include <UI/HistoryWindow/HistoryPasting.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

// A real history store over a temporary SQLite file and image directory.
class HistoryFixture : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp stops the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The image store is made first because the store's options keep a raw pointer to it.
        images = std::make_unique<ImageStore>(dir.filePath(QStringLiteral("Images")));
        HistoryStore::Options options;
        options.databasePath = dir.filePath(QStringLiteral("history.sqlite"));
        options.images = images.get();
        options.defaults = &defaults;
        QString error;
        // A failed open leaves store empty and fills error, which the assertion prints.
        store = HistoryStore::open(options, &error);
        ASSERT_TRUE(store) << error.toStdString();
    }
    // Pictures the previews still load read the image directory: it must outlive them.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // Returns the prefix followed by 64 hex digits of the SHA-256 of the content's UTF-8 bytes,
    // for example "img:" plus the hash of an image's file name.
    static QString key(const QString& prefix, const QString& content) {
        return prefix + QString::fromLatin1(
                            QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    // The panel's services over this fixture's store, pictures and settings, handing picks to
    // `pasting` and the focus back through `workspace`.
    HistoryPanelServices panelServices(HistoryPasting& pasting, Platform::Workspace& workspace) {
        // Every field is a raw pointer into this fixture or to the caller's objects, so the
        // services must not outlive either of them.
        HistoryPanelServices services;
        services.store = store.get();
        services.pasting = &pasting;
        services.images = images.get();
        services.workspace = &workspace;
        services.defaults = &defaults;
        return services;
    }

    // Without a key of its own, an item gets one from its text plus a rising counter: the first
    // "hello" hashes "hello1" and the next "hello2". Adding the same text twice therefore stores
    // two items. The item is then looked up again by id, so the caller gets what the store holds.
    ClipboardItemPtr add(NewClipboardItem content) {
        if (content.dedupeKey.isEmpty())
            content.dedupeKey = key(QStringLiteral("txt:"),
                                    content.plainText.value_or(QString()) + QString::number(++counter));
        const ClipboardItemPtr item = ClipboardItem::make(std::move(content));
        store->add(item);
        return store->item(item->id());
    }

    // One optional value fills both the source bundle ID and the source name, so app filters in
    // the tests match on that same string.
    ClipboardItemPtr addText(const QString& text, std::optional<QString> app = std::nullopt) {
        NewClipboardItem content;
        content.type = ItemType::text;
        content.plainText = text;
        content.sourceAppBundleID = app;
        content.sourceAppName = app;
        return add(content);
    }

    // Every item takes text as its plain text, so the list shows its kind by name. A snippet is
    // also titled with it and gets a random "snippet:" key. Other kinds fall back to add's counter
    // key.
    ClipboardItemPtr addKind(ItemType type, const QString& text) {
        NewClipboardItem content;
        content.type = type;
        content.plainText = text;
        if (type == ItemType::snippet) {
            content.snippetTitle = text;
            content.dedupeKey =
                QStringLiteral("snippet:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        }
        return add(content);
    }

    // Writes a solid-colour PNG under an uppercase random UUID name. The key comes from that file
    // name, so two images of the same colour stay separate items. A failed write is only EXPECTed,
    // so the item is still added.
    ClipboardItemPtr addImage(QColor color, QSize size = QSize(320, 200),
                              std::optional<QString> ocr = std::nullopt) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString filename =
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
        EXPECT_TRUE(images->write(filename, png));
        NewClipboardItem content;
        content.type = ItemType::image;
        content.imageFilename = filename;
        content.ocrText = ocr;
        content.dedupeKey = key(QStringLiteral("img:"), filename);
        return add(content);
    }

    // Declared first so it is destroyed last, after the store and images have let go of their
    // files.
    QTemporaryDir dir;
    Platform::UserDefaults defaults;
    std::unique_ptr<ImageStore> images;
    std::unique_ptr<HistoryStore> store;
    // Feeds add's generated keys. It rises for the fixture's whole life and is never reset.
    int counter = 0;
};

// Records what the panel hands over, in order.
class RecordingPasting : public HistoryPasting {
public:
    // Logs "copy:", the item's text (empty if it has none) and the plain-text flag. It reports
    // failure only for an image item when writesImages is false.
    bool copyToPasteboard(const ClipboardItemPtr& item, bool plainTextOnly) override {
        log << QStringLiteral("copy:%1:%2").arg(item->plainText().value_or(QString())).arg(plainTextOnly);
        return item->type() != ItemType::image || writesImages;
    }
    bool copyText(const QString& text) override {
        log << QStringLiteral("text:") + text;
        return true;
    }
    void autoPasteIfEnabled() override { log << QStringLiteral("autoPaste"); }
    // Items without text add empty pieces, so the separator still appears between them in the log.
    bool pasteAll(const QList<ClipboardItemPtr>& items, const QString& separator) override {
        QStringList texts;
        for (const auto& item : items)
            texts << item->plainText().value_or(QString());
        log << QStringLiteral("pasteAll:") + texts.join(separator);
        return writesAll;
    }
    // The queue is logged comma-joined, unlike pasteAll, which uses the separator it is given.
    void startQueue(const QList<ClipboardItemPtr>& items) override {
        QStringList texts;
        for (const auto& item : items)
            texts << item->plainText().value_or(QString());
        log << QStringLiteral("queue:") + texts.join(QLatin1Char(','));
    }
    // Each call appends one entry, so tests can compare the whole sequence of hand-overs.
    QStringList log;
    // Whether image items can be written (their files are intact).
    bool writesImages = true;
    // Whether the multi-selection's items can be written together.
    bool writesAll = true;
};
