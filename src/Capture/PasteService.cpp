#include "PasteService.h"

#include <Capture/DefaultSettings.h>
#include <Platform/Pasteboard.h>
#include <Platform/Scheduler.h>
#include <Platform/SyntheticKeyboard.h>
#include <Platform/UserDefaults.h>
#include <Platform/Workspace.h>
#include <Storage/ImageStore.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <array>

Q_LOGGING_CATEGORY(lcPaste, "quillstack.paste", QtInfoMsg)

namespace {

const char* nameOf(Platform::PasteKey key) {
    switch (key) {
    case Platform::PasteKey::controlV:
        return "Ctrl+V";
    case Platform::PasteKey::controlShiftV:
        return "Ctrl+Shift+V";
    case Platform::PasteKey::shiftInsert:
        return "Shift+Insert";
    }
    return "?";
}

quint32 readBigEndian32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// CRC-32 as PNG chunks carry it (ISO 3309, reflected, polynomial 0xEDB88320).
quint32 crc32(const char* data, qsizetype size) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace

PasteService::PasteService(Platform::Pasteboard& pasteboard, Platform::SyntheticKeyboard& keyboard,
                           Platform::Workspace& workspace, Platform::Scheduler& scheduler,
                           Platform::UserDefaults& defaults, ImageStore& images)
    : m_pasteboard(pasteboard), m_keyboard(keyboard), m_workspace(workspace), m_scheduler(scheduler),
      m_defaults(defaults), m_images(images) {}

// The text written last is only needed by the automatic paste that follows the write (callers ask for
// it in the same turn of the event loop); kept longer, a long text would stay in memory beside the
// clipboard's own copy for nothing.
void PasteService::keepPastedTextForThePaste(std::optional<QString> text) {
    m_pastedText = std::move(text);
    if (!m_pastedText)
        return;
    m_scheduler.schedule(std::chrono::milliseconds(0), &m_lifetime, [this] { letGoOfPastedText(); });
}

void PasteService::letGoOfPastedText() {
    if (m_pendingPastes == 0)
        m_pastedText.reset();
}

bool PasteService::isIntactPng(const QByteArray& bytes) {
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    if (!bytes.startsWith(QByteArray::fromRawData(signature, 8)))
        return false;
    qsizetype at = 8;
    bool first = true;
    while (bytes.size() - at >= 12) {
        const qsizetype length = readBigEndian32(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (length > bytes.size() - at - 12)
            return false;
        if (first && type != "IHDR")
            return false;
        first = false;
        // The checksum covers the chunk's type and data.
        if (crc32(bytes.constData() + at + 4, length + 4) !=
            readBigEndian32(bytes.constData() + at + 8 + length))
            return false;
        at += 12 + length;
        if (type == "IEND")
            return at == bytes.size();
    }
    return false;
}

bool PasteService::copyToPasteboard(const ClipboardItem& item, bool plainTextOnly) {
    const QString text = item.plainText().value_or(QString());
    switch (item.type()) {
    case ItemType::file: {
        QStringList paths = text.split(u'\n');
        // An empty line names no file; it must not become an empty file URL.
        paths.removeAll(QString());
        if (paths.isEmpty()) {
            if (!written(m_pasteboard.clear()))
                return false;
            keepPastedTextForThePaste(std::nullopt);
        } else {
            if (!written(m_pasteboard.writeFilePaths(paths)))
                return false;
            keepPastedTextForThePaste(paths.join(u'\n'));
        }
        offerToPrimary();
        return true;
    }
    case ItemType::image: {
        QByteArray png;
        if (item.imageFilename() && m_images.exists(*item.imageFilename())) {
            QFile file(m_images.path(*item.imageFilename()));
            if (file.open(QIODevice::ReadOnly))
                png = file.readAll();
        }
        // A broken picture pasted into a document is worse than none; what the user copied last
        // stays on the clipboard.
        if (!isIntactPng(png)) {
            if (m_report)
                m_report(QCoreApplication::translate(
                    "PasteService", "The picture was not pasted: its file is missing or damaged."));
            return false;
        }
        if (!written(m_pasteboard.writePng(png)))
            return false;
        keepPastedTextForThePaste(std::nullopt);
        return true;
    }
    default: {
        const bool taken = !plainTextOnly && item.richData()
                               ? m_pasteboard.writeRichText(
                                     {Platform::richTextFormatOf(*item.richData()), *item.richData()}, text)
                               : m_pasteboard.writeString(text);
        if (!written(taken))
            return false;
        keepPastedTextForThePaste(text);
        offerToPrimary();
        return true;
    }
    }
}

bool PasteService::written(bool taken) {
    // What the user copied last stays on the clipboard; pasting now would paste that instead.
    if (!taken && m_report)
        m_report(QCoreApplication::translate(
            "PasteService", "The item was not copied: the system did not give Quillstack the "
                            "clipboard. Try again."));
    return taken;
}

bool PasteService::copyText(const QString& text) {
    if (!written(m_pasteboard.writeString(text)))
        return false;
    keepPastedTextForThePaste(text);
    offerToPrimary();
    return true;
}

Platform::PasteKey PasteService::pasteKeyInFront() {
    const auto front = m_workspace.frontmostApplication();
    return front ? Platform::pasteKeyOf(*front) : Platform::PasteKey::controlV;
}

void PasteService::offerToPrimary() {
    if (m_pastedText && pasteKeyInFront() == Platform::PasteKey::shiftInsert)
        m_pasteboard.writePrimaryText(*m_pastedText);
}

bool PasteService::autoPasteIfEnabled() {
    if (!m_defaults.boolValue(App::SettingsKeys::autoPaste, true))
        return false;
    ++m_pendingPastes;
    m_scheduler.schedule(kAutoPasteDelay, &m_lifetime, [this] {
        --m_pendingPastes;
        postPasteKey();
        letGoOfPastedText();
    });
    return true;
}

void PasteService::postPasteKey() {
    // The application the caller brought to the front has had the time to take the focus: its
    // paste key is asked now, not when the clipboard was written.
    const Platform::PasteKey key = pasteKeyInFront();
    if (key == Platform::PasteKey::shiftInsert) {
        // Without a text on PRIMARY, Shift+Insert would paste whatever the user selected last.
        if (!m_pastedText)
            return;
        m_pasteboard.writePrimaryText(*m_pastedText);
    }
    // A paste that typed nothing (no keyboard for that window, or none that has the paste key) is
    // told: the user would otherwise wait for a paste that never comes.
    const bool typed = m_keyboard.postPaste(key);
    qCDebug(lcPaste, "paste key %s %s", nameOf(key), typed ? "typed" : "not typed");
    if (!typed)
        tellPasteKeyNotTyped();
}

void PasteService::tellPasteKeyNotTyped() {
    if (m_report)
        m_report(QCoreApplication::translate("PasteService",
                                             "The item is on the clipboard, but Quillstack could not type "
                                             "the paste key. Paste it yourself."));
}
