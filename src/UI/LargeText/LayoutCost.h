#pragma once

#include <QStringView>

#include <vector>

// What laying a text out costs Qt, in plain letters: a letter, a digit, a space, a CJK ideograph
// or a single emoji cost about the same; some characters cost hundreds of times more, whatever
// their length says:
//  - an emoji drawn from the colour font as a sequence (a flag, a family joined by zero-width
//    joiners, a skin tone, a keycap) or as one of many different pictures: Qt decodes the
//    picture's bitmap for its width at every layout, about 0.1 ms each;
//  - combining marks: several letters each, and one letter under n marks costs about n² / 64
//    letters (Qt's layout of a character grows with the square of its marks);
//  - bidirectional controls (marks, embeddings, overrides, isolates): each starts a run.
namespace LayoutCost {

// The cost of a layout of `text` as one paragraph.
qsizetype of(QStringView text);
// Where `text` is cut into pieces that each cost at most `budget` (one character at least): the
// offset of each piece, the first one 0. A cut never falls inside a surrogate pair, a flag or an
// emoji sequence's joiner; it may fall between a letter and its marks.
std::vector<qsizetype> pieceStarts(QStringView text, qsizetype budget);

} // namespace LayoutCost
