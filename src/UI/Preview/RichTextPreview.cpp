#include "RichTextPreview.h"

#include "PreviewPresentation.h"
#include "PreviewWidgets.h"

#include <Analysis/FutureDelivery.h>
#include <Analysis/TextLines.h>
#include <UI/Design/Color.h>
#include <UI/Design/Font.h>
#include <UI/Design/ThinScrollbarConfigurator.h>
#include <UI/TextStyling/ForeignHtml.h>

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <ctime>

namespace {

Q_LOGGING_CATEGORY(lcRichText, "quillstack.preview", QtInfoMsg)

// A document made on a worker for the view. On its way it belongs to no thread, so that it may go
// wherever its last holder lets go of it: in the view once delivered (which takes it into its own
// thread first), on the worker when the view went first.
struct ImportedDocument {
    std::unique_ptr<QTextDocument> document;
};

std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void setUpForView(QTextDocument& document, const QFont& font) {
    document.setDefaultFont(font);
    document.setDocumentMargin(RichTextPreview::kPadding);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
}

// The processor time this thread takes to lay a copy of `document` out at the trial width.
std::chrono::nanoseconds timedLayout(const QTextDocument& document, const QFont& font) {
    const std::unique_ptr<QTextDocument> trial(document.clone());
    setUpForView(*trial, font);
    const std::chrono::nanoseconds start = threadTime();
    trial->setTextWidth(RichTextPreview::kTrialWidth);
    trial->documentLayout()->documentSize();
    return threadTime() - start;
}

// Whether laying `document` out at the trial width costs this thread more than `budget`.
bool costsMoreThan(const QTextDocument& document, const QFont& font, std::chrono::nanoseconds budget) {
    // Each thread loads its fonts on its first layout: a line laid out first leaves only the
    // document's own cost to measure.
    QTextDocument warmUp;
    setUpForView(warmUp, font);
    warmUp.setPlainText(QStringLiteral("Aa"));
    warmUp.setTextWidth(RichTextPreview::kTrialWidth);
    warmUp.documentLayout()->documentSize();
    if (timedLayout(document, font) <= budget)
        return false;
    // The document's own faces (bold, italic, other families) and shapes were loaded by that first
    // layout, which the view does not pay again: only a second one over budget is a costly document.
    return timedLayout(document, font) > budget;
}

// Whether a document's text shows nothing: blank, or the ellipsis of a cut alone.
bool showsNothing(const QString& text) {
    const QStringView trimmed = TextLines::trimAll(text);
    return trimmed.isEmpty() || trimmed == u"…";
}

} // namespace

RichTextPreview::Formatting RichTextPreview::defaultFormatting() {
    return {TextStyling::importForeignHtml, kLayoutBudget};
}

RichTextPreview::RichTextPreview(const QString& plainText, const QByteArray& html, QWidget* parent,
                                 Formatting formatting)
    : QTextEdit(parent) {
    PreviewWidgets::makeReadOnlyText(*this, QS::Font::system(13, QFont::Medium), kPadding);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    restyle();
    // Laid out whole (a rich text view's way): a quarter more than the characters shown cost as
    // letters, so that the characters Qt shapes slowly (flags, joined emoji) are fewer.
    setPlainText(PreviewPresentation::withBoundedLines(
        PreviewPresentation::cappedLines(PreviewPresentation::capped(plainText, kCharacterLimit),
                                         PreviewWidgets::kLineLimit),
        kCharacterLimit * 5 / 4));
    const bool plainTextShows = !TextLines::trimAll(plainText).isEmpty();
    QFuture<std::shared_ptr<ImportedDocument>> imported = QtConcurrent::run(
        [html, font = font(), formatting = std::move(formatting), wanted = m_wanted, plainTextShows] {
            auto result = std::make_shared<ImportedDocument>();
            // Moving fast through the list leaves imports queued for previews already gone.
            if (!*wanted)
                return result;
            std::unique_ptr<QTextDocument> document = formatting.import(html, kCharacterLimit);
            setUpForView(*document, font);
            // The plain text stays where the document shows none of it (the HTML's text lies beyond
            // what the import reads), and where a character is under more marks than the plain text
            // keeps: it is drawn mark by mark, on every paint, which the layout's time does not show.
            const QString shown = document->toPlainText();
            if ((plainTextShows && showsNothing(shown)) || PreviewPresentation::hasOverlongCharacter(shown) ||
                costsMoreThan(*document, font, formatting.layoutBudget))
                return result;
            document->moveToThread(nullptr);
            result->document = std::move(document);
            return result;
        });
    deliverOnContextThread(imported, this, [this](const std::shared_ptr<ImportedDocument>& result) {
        if (result->document) {
            result->document->moveToThread(thread());
            showFormatted(std::move(result->document));
        }
        m_settled = true;
        qCDebug(lcRichText) << (m_formatted ? "rich text formatted" : "rich text left as plain text");
        emit settled();
    });
}

RichTextPreview::~RichTextPreview() {
    *m_wanted = false;
}

void RichTextPreview::showFormatted(std::unique_ptr<QTextDocument> document) {
    document->setParent(this);
    // The view made the document it had; nothing else holds it.
    const QPointer<QTextDocument> previous = this->document();
    setDocument(document.release());
    if (previous)
        previous->deleteLater();
    moveCursor(QTextCursor::Start);
    m_formatted = true;
}

void RichTextPreview::restyle() {
    PreviewWidgets::setTextColor(*this, QS::Color::label(QS::Color::schemeOf(*this)));
    ThinScrollbarConfigurator::apply(*this);
}

void RichTextPreview::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}
