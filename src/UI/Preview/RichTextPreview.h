#pragma once

#include "PreviewPresentation.h"

#include <QByteArray>
#include <QString>
#include <QTextEdit>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// A rich-text item whose rich data is HTML, formatted: its paragraphs, headings, lists, tables and
// character styles, in the pane's font and colours, selectable and scrolling. Its plain text shows
// while a worker imports the HTML (TextStyling::importForeignHtml: nothing it names is loaded, its
// pictures and colours are left out, what Qt is given is bounded) and lays the document out once
// to learn its cost. Only a document whose layout took less than the budget replaces the plain
// text: laying it out again is what the GUI thread then does, when it shows and whenever the view
// is resized, so whatever the HTML holds, the GUI thread never lays out more than that. A costlier
// one leaves the plain text in place (its lines bounded as PreviewPresentation::withBoundedLines()
// says, so that it is cheap to lay out too). Only the first kCharacterLimit characters are formatted.
class RichTextPreview : public QTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype kCharacterLimit = 20000;
    static constexpr int kPadding = 14;
    // The longest line of the plain text shown, the rest of a longer one going on in the next.
    static constexpr qsizetype kLongestLine = PreviewPresentation::kLineCost;
    // The width of the worker's layout: about the narrowest the pane gets, where text makes the
    // most lines and costs the most.
    static constexpr int kTrialWidth = 240;
    // The processor time the worker's layout may take. The view lays a document out again when it
    // takes it, two to four times over for a table (as its scroll bar comes and its width is
    // settled), and once on every resize: this keeps all of that well within the 100 ms in which
    // the program must answer.
    static constexpr std::chrono::milliseconds kLayoutBudget{20};

    // How the worker formats the HTML: its import, and the layout time allowed.
    struct Formatting {
        std::function<std::unique_ptr<QTextDocument>(const QByteArray& html, qsizetype characterLimit)>
            import;
        std::chrono::nanoseconds layoutBudget = kLayoutBudget;
    };
    static Formatting defaultFormatting();

    RichTextPreview(const QString& plainText, const QByteArray& html, QWidget* parent = nullptr,
                    Formatting formatting = defaultFormatting());
    ~RichTextPreview() override;

    // Whether the formatted HTML is shown (until then, or for good, the plain text).
    bool isFormatted() const { return m_formatted; }
    // Whether the worker is done: the formatted HTML shows, or the plain text stays.
    bool isSettled() const { return m_settled; }

signals:
    // The worker is done (isFormatted() tells how).
    void settled();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showFormatted(std::unique_ptr<QTextDocument> document);
    void restyle();

    bool m_formatted = false;
    bool m_settled = false;
    // Cleared when the view goes: a worker that has not begun the import yet leaves it undone.
    std::shared_ptr<std::atomic<bool>> m_wanted = std::make_shared<std::atomic<bool>>(true);
};
