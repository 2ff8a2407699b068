#pragma once

#include <QByteArray>
#include <QString>
#include <QTextEdit>

#include <memory>

// A rich-text item whose rich data is HTML, formatted: its paragraphs, headings, lists, tables and
// character styles, in the pane's font and colours, selectable and scrolling. The HTML is imported
// by TextStyling::importForeignHtml (nothing it names is loaded; its pictures and colours are left
// out), a long one on a worker while the plain text shows. Only the first kCharacterLimit characters
// are formatted: laying out styled text costs the GUI thread more than plain text does.
class RichTextPreview : public QTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype kCharacterLimit = 20000;
    static constexpr int kPadding = 14;
    // HTML up to this size is imported at once; longer HTML on a worker thread.
    static constexpr qsizetype kInlineImportLimit = 16 * 1024;

    RichTextPreview(const QString& plainText, const QByteArray& html, QWidget* parent = nullptr);

    // Whether the formatted HTML is shown (until then, the plain text).
    bool isFormatted() const { return m_formatted; }

signals:
    // The formatted HTML has replaced the plain text.
    void formatted();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showFormatted(std::unique_ptr<QTextDocument> document);
    void restyle();

    bool m_formatted = false;
};
