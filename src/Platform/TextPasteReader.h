#pragma once

#include "Platform/Pasteboard.h"

#include <QFuture>

#include <chrono>

namespace Platform {

// The text a paste into one of the program's own text fields takes, read off the GUI thread. Qt's
// clipboard waits for the owner on the GUI thread, once per request, so an owner that never answers
// (a program stopped or hung) held the whole window for seconds.
class TextPasteReader {
public:
    // The clipboard (the paste keys and menus), or the PRIMARY selection (a middle click).
    enum class Selection { clipboard, primary };
    // How long a paste waits for an owner that does not answer.
    static constexpr std::chrono::milliseconds kTimeout{5000};

    virtual ~TextPasteReader() = default;

    // The selection's text in `string` (none when it offers no text), with its `types`; `timedOut`
    // when the owner did not hand it over within kTimeout (a text that keeps coming in pieces has
    // longer), `abandoned` when it was not kept. The future always finishes; without a result once
    // the reader has stopped.
    virtual QFuture<PasteboardClip> readText(Selection selection) = 0;
};

} // namespace Platform
