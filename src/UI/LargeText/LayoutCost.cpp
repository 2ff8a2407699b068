#include "LayoutCost.h"

#include <QChar>

namespace LayoutCost {

namespace {

// An emoji picture: about what a screenful of letters costs.
constexpr qsizetype kEmojiCost = 768;
constexpr qsizetype kBidiControlCost = 32;
constexpr qsizetype kMarkCost = 3;

bool isEmoji(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || c == 0x20E3;
}

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool isSkinTone(char32_t c) {
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

constexpr char32_t kZeroWidthJoiner = 0x200D;

// Walks a text one code point at a time and says what each adds to the cost.
class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_at >= m_text.size(); }
    qsizetype at() const { return m_at; }
    // Whether a piece may start here: not inside a flag's pair of letters, nor right after a joiner.
    bool canCutHere() const { return !m_openFlag && m_previous != kZeroWidthJoiner; }

    // A piece starts: marks that go on from the piece before start a character of their own.
    void startPiece() { m_marks = 0; }
    // The next code point's cost; moves past it.
    qsizetype next() {
        char32_t c = m_text[m_at].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && m_at + 1 < m_text.size() && m_text[m_at + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(m_text[m_at].unicode(), m_text[m_at + 1].unicode());
            length = 2;
        }
        m_at += length;
        const qsizetype cost = costOf(c);
        m_previous = c;
        return cost;
    }

private:
    qsizetype costOf(char32_t c) {
        if (isRegionalIndicator(c)) {
            // Two make one flag: one picture.
            m_marks = 0;
            m_openFlag = !m_openFlag;
            return m_openFlag ? kEmojiCost : 1;
        }
        m_openFlag = false;
        // A joined or toned emoji is one picture with the one before; a keycap's mark makes one.
        if (isEmoji(c)) {
            m_marks = 0;
            return m_previous == kZeroWidthJoiner || isSkinTone(c) ? 1 : kEmojiCost;
        }
        if (QChar::isMark(c)) {
            ++m_marks;
            return kMarkCost + m_marks / 32;
        }
        m_marks = 0;
        return isBidiControl(c) ? kBidiControlCost : 1;
    }

    QStringView m_text;
    qsizetype m_at = 0;
    char32_t m_previous = 0;
    qsizetype m_marks = 0;
    bool m_openFlag = false;
};

} // namespace

qsizetype of(QStringView text) {
    qsizetype cost = 0;
    for (Scanner scanner(text); !scanner.atEnd();)
        cost += scanner.next();
    return cost;
}

std::vector<qsizetype> pieceStarts(QStringView text, qsizetype budget) {
    std::vector<qsizetype> starts{0};
    qsizetype cost = 0;
    for (Scanner scanner(text); !scanner.atEnd();) {
        const qsizetype at = scanner.at();
        const bool canCut = scanner.canCutHere();
        const qsizetype added = scanner.next();
        if (cost + added > budget && at > starts.back() && canCut) {
            starts.push_back(at);
            scanner.startPiece();
            cost = 0;
        }
        cost += added;
    }
    return starts;
}

} // namespace LayoutCost
