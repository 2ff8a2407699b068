#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// A long text held for editing, exactly as it came: its UTF-16 units in a gap buffer (an edit moves
// only the text between the previous edit and this one), and the start of every line.
//
// Lines end at "\n"; a "\r" right before that "\n" belongs to the line break, not to the line's text.
// Any other unit (a lone "\r", U+2028, U+2029, NBSP...) is text like any other and comes back
// unchanged. Plain C++ over Qt Core: a document can be built on a worker thread and handed over.
class LargeTextDocument {
public:
    LargeTextDocument();
    explicit LargeTextDocument(QStringView text);
    LargeTextDocument(const LargeTextDocument&) = delete;
    LargeTextDocument& operator=(const LargeTextDocument&) = delete;

    // In UTF-16 units.
    qsizetype length() const { return m_capacity - (m_gapEnd - m_gapStart); }
    char16_t at(qsizetype position) const {
        return m_buffer[position < m_gapStart ? position : position + (m_gapEnd - m_gapStart)];
    }
    // `count` units from `position`, both clamped to the text.
    QString text(qsizetype position, qsizetype count) const;
    QString toString() const { return text(0, length()); }

    // Positions are clamped to the text.
    void insert(qsizetype position, QStringView text);
    void remove(qsizetype position, qsizetype count);

    qsizetype lineCount() const { return static_cast<qsizetype>(m_lineStarts.size()); }
    qsizetype lineStart(qsizetype line) const { return m_lineStarts[static_cast<size_t>(line)]; }
    // Where the line's text ends: before its "\n" or "\r\n"; the end of the text for the last line.
    qsizetype lineEnd(qsizetype line) const;
    // The line that holds `position` (the last line for the end of the text).
    qsizetype lineOf(qsizetype position) const;
    // The line break the text uses: "\r\n" when its first line break is one, else "\n".
    QString lineBreak() const;

private:
    void moveGapTo(qsizetype position);
    void reserveGap(qsizetype needed);

    std::unique_ptr<char16_t[]> m_buffer;
    qsizetype m_capacity = 0;
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
    // The first is 0; every other one follows a "\n".
    std::vector<qsizetype> m_lineStarts;
};
