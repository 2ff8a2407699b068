/*
 * Holds text as a gap buffer of UTF-16 units: the text sits before m_gapStart and after m_gapEnd,
 * with free room between them. A sorted list of line-start offsets, whose first entry stays 0, is
 * kept up to date by each edit. An edit moves the gap to its position with memmove, then fills or
 * widens the gap. Repeated edits at one place therefore move no text, and the buffer is
 * reallocated only when an insertion outgrows the gap. Positions count units of the text alone,
 * without the gap; out-of-range positions and counts are clamped.
 */
#include "LargeTextDocument.h"

#include <algorithm>
#include <cstring>

namespace {

// Room kept free after the text: typing goes on for a long while before the buffer grows.
constexpr qsizetype kMinimumGap = 64 * 1024;

qsizetype gapFor(qsizetype length) {
    // One eighth of the length, but never under kMinimumGap: for example, 1,048,576 units get a
    // gap of 131,072.
    return std::max(kMinimumGap, length / 8);
}

} // namespace

LargeTextDocument::LargeTextDocument() : LargeTextDocument(QStringView()) {}

LargeTextDocument::LargeTextDocument(QStringView text) {
    const qsizetype length = text.size();
    m_capacity = length + gapFor(length);
    // Left uninitialised: the gap's pages are never touched until text goes there.
    m_buffer.reset(new char16_t[static_cast<size_t>(m_capacity)]);
    if (length > 0)
        std::memcpy(m_buffer.get(), text.utf16(), static_cast<size_t>(length) * sizeof(char16_t));
    m_gapStart = length;
    m_gapEnd = m_capacity;
    m_lineStarts.push_back(0);
    const char16_t* units = m_buffer.get();
    for (qsizetype i = 0; i < length; ++i) {
        if (units[i] == u'\n')
            m_lineStarts.push_back(i + 1);
    }
}

QString LargeTextDocument::text(qsizetype position, qsizetype count) const {
    position = std::clamp<qsizetype>(position, 0, length());
    count = std::clamp<qsizetype>(count, 0, length() - position);
    QString result(count, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(result.data());
    // Copies the part before the gap, then the rest from past the gap. For example, with the gap
    // at [10, 20), text(8, 5) copies units 8–9, then 3 units from offset 20.
    const qsizetype before = std::clamp<qsizetype>(m_gapStart - position, 0, count);
    if (before > 0)
        std::memcpy(out, m_buffer.get() + position, static_cast<size_t>(before) * sizeof(char16_t));
    if (count > before) {
        const qsizetype from = position + before + (m_gapEnd - m_gapStart);
        std::memcpy(out + before, m_buffer.get() + from,
                    static_cast<size_t>(count - before) * sizeof(char16_t));
    }
    return result;
}

void LargeTextDocument::moveGapTo(qsizetype position) {
    char16_t* units = m_buffer.get();
    const qsizetype gap = m_gapEnd - m_gapStart;
    // Moving left shifts the units between position and the gap's start up to the gap's end;
    // moving right shifts units from after the gap down. memmove is used because the ranges can
    // overlap. The gap's size is unchanged. The caller must pass a position in [0, length].
    if (position < m_gapStart) {
        const qsizetype moved = m_gapStart - position;
        std::memmove(units + m_gapEnd - moved, units + position,
                     static_cast<size_t>(moved) * sizeof(char16_t));
    } else if (position > m_gapStart) {
        const qsizetype moved = position - m_gapStart;
        std::memmove(units + m_gapStart, units + m_gapEnd, static_cast<size_t>(moved) * sizeof(char16_t));
    }
    m_gapStart = position;
    m_gapEnd = position + gap;
}

void LargeTextDocument::reserveGap(qsizetype needed) {
    if (m_gapEnd - m_gapStart >= needed)
        return;
    const qsizetype length = this->length();
    // The new capacity leaves room for needed units plus a fresh gap sized for the grown text.
    const qsizetype capacity = length + needed + gapFor(length + needed);
    std::unique_ptr<char16_t[]> grown(new char16_t[static_cast<size_t>(capacity)]);
    const qsizetype after = m_capacity - m_gapEnd;
    // The text before and after the gap is copied to the two ends of the new buffer, so m_gapStart
    // stays as it is.
    std::memcpy(grown.get(), m_buffer.get(), static_cast<size_t>(m_gapStart) * sizeof(char16_t));
    std::memcpy(grown.get() + capacity - after, m_buffer.get() + m_gapEnd,
                static_cast<size_t>(after) * sizeof(char16_t));
    m_buffer = std::move(grown);
    m_gapEnd = capacity - after;
    m_capacity = capacity;
}

void LargeTextDocument::insert(qsizetype position, QStringView text) {
    if (text.isEmpty())
        return;
    // The gap is reserved before it is moved; this works because growing keeps m_gapStart in
    // place.
    position = std::clamp<qsizetype>(position, 0, length());
    const qsizetype count = text.size();
    reserveGap(count);
    moveGapTo(position);
    std::memcpy(m_buffer.get() + m_gapStart, text.utf16(), static_cast<size_t>(count) * sizeof(char16_t));
    m_gapStart += count;

    // Lines that start after the insertion move along; the inserted line breaks start new ones.
    auto firstAfter = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    for (auto it = firstAfter; it != m_lineStarts.end(); ++it)
        *it += count;
    std::vector<qsizetype> added;
    for (qsizetype i = 0; i < count; ++i) {
        if (text[i] == u'\n')
            added.push_back(position + i + 1);
    }
    m_lineStarts.insert(firstAfter, added.begin(), added.end());
}

void LargeTextDocument::remove(qsizetype position, qsizetype count) {
    position = std::clamp<qsizetype>(position, 0, length());
    count = std::clamp<qsizetype>(count, 0, length() - position);
    if (count == 0)
        return;
    moveGapTo(position);
    // Widening the gap past count units drops them without moving any memory.
    m_gapEnd += count;

    // A line that starts inside the removed text, or right after it, followed a removed "\n".
    auto first = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    // Example: in "ab\ncd\nef" (starts 0, 3, 6), remove(2, 1) erases start 3 and moves 6 to 5.
    auto last = std::upper_bound(first, m_lineStarts.end(), position + count);
    for (auto it = last; it != m_lineStarts.end(); ++it)
        *it -= count;
    m_lineStarts.erase(first, last);
}

qsizetype LargeTextDocument::lineEnd(qsizetype line) const {
    if (line + 1 >= lineCount())
        return length();
    const qsizetype breakAt = lineStart(line + 1) - 1;
    // The end excludes the line break, and also a "\r" right before the "\n". An empty line's end
    // is not checked for "\r". The last line ends at the text's end.
    return breakAt > lineStart(line) && at(breakAt - 1) == u'\r' ? breakAt - 1 : breakAt;
}

qsizetype LargeTextDocument::lineOf(qsizetype position) const {
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    return std::max<qsizetype>(0, (after - m_lineStarts.begin()) - 1);
}

QString LargeTextDocument::lineBreak() const {
    // Judged by the first line alone: a break longer than one unit there means "\r\n".
    if (lineCount() > 1 && lineEnd(0) + 1 < lineStart(1))
        return QStringLiteral("\r\n");
    return QStringLiteral("\n");
}
