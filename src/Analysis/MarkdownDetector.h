#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Decides whether a text should be treated as Markdown. Stateless and safe on any thread.
//
// The rules are simple patterns (headings, list and task items, quotes, fences, tables, links,
// emphasis), matched by hand-written scanners rather than a regular-expression engine: every rule
// runs in time linear in its input, and the searches over the whole text look at its first
// kWholeTextLimit UTF-16 units only, so no clip, however long or adversarial, can stall the caller.
namespace MarkdownDetector {

constexpr qsizetype kWholeTextLimit = 64 * 1024;

// True for "markdown", "md", "gfm" and "mkd", in any letter case.
bool isMarkdownLanguage(const std::optional<QString>& language);

bool looksLikeMarkdown(QStringView text);

// Whether a text taken for code (copied from a programmers' editor or a terminal, or scored as
// code) is Markdown all the same: it looks like Markdown, and what it says outside its fenced
// blocks, code spans and link targets is no code by itself (CodeDetector::isCode, without a
// source). A Markdown file copied from an editor is; a program is not, though its regular
// expressions, template strings or comments make links, emphasis, code spans or headings.
// Looks at the first kWholeTextLimit UTF-16 units.
bool codeLooksLikeMarkdown(QStringView text);

} // namespace MarkdownDetector
