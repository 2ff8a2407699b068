#pragma once

#include "Platform/Pasteboard.h"
#include "Platform/PasteboardReadMonitor.h"

#include <map>
#include <optional>

namespace Platform {

// Reads injected by the test reach the handler while the monitor runs. Our writes are the
// clipboard's own writes: its latest is the one read.
class FakePasteboardReadMonitor : public PasteboardReadMonitor {
public:
    explicit FakePasteboardReadMonitor(const Pasteboard& pasteboard) : m_pasteboard(pasteboard) {}

    bool start(Handler handler) override {
        m_handler = std::move(handler);
        return true;
    }
    void stop() override { m_handler = nullptr; }
    bool isRunning() const override { return static_cast<bool>(m_handler); }
    quint64 latestWrite() const override { return quint64(m_pasteboard.ownWriteChangeCount()); }

    // A read of `write` (by default the latest) asked for `sinceWrite` after it; returns its id for
    // `identify` and `end`.
    quint64 ask(std::chrono::milliseconds sinceWrite, std::optional<quint64> write = std::nullopt) {
        PasteboardRead read;
        read.id = ++m_lastId;
        read.write = write.value_or(latestWrite());
        read.sinceWrite = sinceWrite;
        m_asked.emplace(read.id, read);
        deliver(read);
        return read.id;
    }
    void identify(quint64 id, PasteboardRead::Reader reader, qint64 program) {
        PasteboardRead read = m_asked.at(id);
        read.stage = PasteboardRead::Stage::identified;
        read.reader = reader;
        read.program = reader == PasteboardRead::Reader::program ? program : 0;
        deliver(read);
    }
    // A read asked for and identified at once.
    quint64 begin(PasteboardRead::Reader reader, qint64 program, std::chrono::milliseconds sinceWrite,
                  std::optional<quint64> write = std::nullopt) {
        const quint64 id = ask(sinceWrite, write);
        identify(id, reader, program);
        return id;
    }
    // A program's read of the latest write, begun and ended at once.
    void readBy(qint64 program, std::chrono::milliseconds sinceWrite) {
        end(begin(PasteboardRead::Reader::program, program, sinceWrite));
    }
    void end(quint64 id) {
        PasteboardRead read = m_asked.at(id);
        read.stage = PasteboardRead::Stage::ended;
        m_asked.erase(id);
        deliver(read);
    }

private:
    void deliver(const PasteboardRead& read) {
        if (const Handler handler = m_handler)
            handler(read);
    }

    const Pasteboard& m_pasteboard;
    Handler m_handler;
    std::map<quint64, PasteboardRead> m_asked;
    quint64 m_lastId = 0;
};

} // namespace Platform
