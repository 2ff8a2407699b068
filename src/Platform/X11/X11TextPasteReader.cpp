#include "Platform/X11/X11TextPasteReader.h"

#include "Platform/X11/SelectionReader.h"

namespace Platform::X11 {

X11TextPasteReader::X11TextPasteReader(std::chrono::milliseconds timeout) {
    m_reads.setReadTimeout(timeout);
}

X11TextPasteReader::~X11TextPasteReader() {
    m_reads.stop();
}

QFuture<PasteboardClip> X11TextPasteReader::readText(Selection selection) {
    return m_reads.read(++m_pastes, [this, selection](ReadBounds& bounds) {
        if (!m_selectionReader)
            m_selectionReader = std::make_unique<SelectionReader>();
        return m_selectionReader->readText(selection, bounds);
    });
}

} // namespace Platform::X11
