#pragma once

#include "Platform/ClipReadQueue.h"
#include "Platform/TextPasteReader.h"

#include <memory>

namespace Platform::X11 {

class SelectionReader;

// The text of the X server's CLIPBOARD or PRIMARY selection, read on a thread and a connection of
// its own, one paste after another. Our own windows' selections are served by the GUI thread
// meanwhile, as any other program's.
class X11TextPasteReader : public TextPasteReader {
public:
    // `timeout`: how long a paste waits for an owner that does not answer.
    explicit X11TextPasteReader(std::chrono::milliseconds timeout = kTimeout);
    ~X11TextPasteReader() override;
    X11TextPasteReader(const X11TextPasteReader&) = delete;
    X11TextPasteReader& operator=(const X11TextPasteReader&) = delete;

    QFuture<PasteboardClip> readText(Selection selection) override;

private:
    // Made on the reader thread by its first read, and used there alone.
    std::unique_ptr<SelectionReader> m_selectionReader;
    // Each paste is read afresh, never joined to an earlier one that waits to begin.
    qint64 m_pastes = 0;
    ClipReadQueue m_reads;
};

} // namespace Platform::X11
