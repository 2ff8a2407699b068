#include "RichTextPreview.h"

#include "PreviewPresentation.h"
#include "PreviewWidgets.h"

#include <Analysis/FutureDelivery.h>
#include <UI/Design/Color.h>
#include <UI/Design/Font.h>
#include <UI/Design/ThinScrollbarConfigurator.h>
#include <UI/TextStyling/ForeignHtml.h>

#include <QEvent>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A document made on a worker, on its way to the view (whose thread it has been moved to).
struct ImportedDocument {
    std::unique_ptr<QTextDocument> document;
};

} // namespace

RichTextPreview::RichTextPreview(const QString& plainText, const QByteArray& html, QWidget* parent)
    : QTextEdit(parent) {
    PreviewWidgets::makeReadOnlyText(*this, QS::Font::system(13, QFont::Medium), kPadding);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    restyle();
    if (html.size() <= kInlineImportLimit) {
        showFormatted(TextStyling::importForeignHtml(html, kCharacterLimit));
        return;
    }
    setPlainText(PreviewPresentation::cappedLines(PreviewPresentation::capped(plainText, kCharacterLimit),
                                                  PreviewWidgets::kLineLimit));
    QFuture<std::shared_ptr<ImportedDocument>> imported = QtConcurrent::run([html, viewThread = thread()] {
        auto result = std::make_shared<ImportedDocument>();
        result->document = TextStyling::importForeignHtml(html, kCharacterLimit);
        result->document->moveToThread(viewThread);
        return result;
    });
    deliverOnContextThread(imported, this, [this](const std::shared_ptr<ImportedDocument>& result) {
        showFormatted(std::move(result->document));
    });
}

void RichTextPreview::showFormatted(std::unique_ptr<QTextDocument> document) {
    document->setParent(this);
    document->setDefaultFont(font());
    document->setDocumentMargin(kPadding);
    // The view made the document it had; nothing else holds it.
    const QPointer<QTextDocument> previous = this->document();
    setDocument(document.release());
    if (previous)
        previous->deleteLater();
    moveCursor(QTextCursor::Start);
    m_formatted = true;
    emit formatted();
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
