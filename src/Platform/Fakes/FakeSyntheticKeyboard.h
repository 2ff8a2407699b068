#pragma once

#include "Platform/SyntheticKeyboard.h"

#include <QList>

namespace Platform {

// Records the paste keys it was asked to post.
class FakeSyntheticKeyboard : public SyntheticKeyboard {
public:
    QList<PasteKey> keysPosted;
    bool succeeds = true;

    bool postPaste(PasteKey key) override {
        keysPosted << key;
        return succeeds;
    }
};

} // namespace Platform
