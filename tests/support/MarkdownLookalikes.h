/*
 * Supplies two fixed lists of named sample texts for tests. code() gives JavaScript, TypeScript
 * and Python snippets whose regular expressions, template strings, multiplications and # comments
 * look like Markdown links, code spans, emphasis and headings. markdown() gives Markdown documents
 * that carry code of their own in fences, inline spans and a table. Each call builds a fresh
 * vector from string literals, so a caller may change what it gets, and the order of the entries
 * is fixed.
 */
#pragma once
// Texts that are code though the Markdown rules score them as Markdown (regular expressions whose
// classes and groups read as links, template strings as code spans, products as emphasis, comments
// as headings), and Markdown files as they are copied from a programmers' editor, with code of
// their own in fences and spans.

#include <QString>

#include <vector>

namespace MarkdownLookalikes {

// One named sample; the comparisons that use it are done by the tests, not here.
struct Snippet {
    // Points at a string literal with static storage, so it stays valid for as long as the program
    // runs.
    const char* name;
    // The sample exactly as a file would hold it, newlines included.
    QString text;
};

// The doubled backslashes are C++ escapes, so the texts hold single ones as a source file would:
// for example, "/\\[([^\\]]+)\\]\\(([^)]+)\\)/g" arrives as /\[([^\]]+)\]\(([^)]+)\)/g, a
// bracket-then-parenthesis shape that reads like a link.
inline std::vector<Snippet> code() {
    return {
        {"JavaScript checking host names",
         QStringLiteral("// Accepts host names such as \"a-b.example\".\n"
                        "const label = /^[a-z0-9]([a-z0-9-]*[a-z0-9])?$/i;\n"
                        "export function isHost(name) {\n"
                        "    return name.split('.').every((part) => label.test(part));\n"
                        "}\n")},
        {"JavaScript with a template string and products",
         QStringLiteral("const slug = title.replace(/[^a-z0-9](?=[a-z])/g, '-');\n"
                        "const area = width * height * depth;\n"
                        "console.log(`${slug}: ${area}`);\n")},
        {"TypeScript validating addresses",
         QStringLiteral(
             "export const EMAIL = /^[a-z0-9._%+-]+@[a-z0-9]([a-z0-9-]*[a-z0-9])?\\.[a-z]{2,}$/i;\n"
             "\n"
             "export function isEmail(value: string): boolean {\n"
             "    return EMAIL.test(value.trim());\n"
             "}\n")},
        {"TypeScript parsing Markdown links",
         QStringLiteral("const link = /\\[([^\\]]+)\\]\\(([^)]+)\\)/g;\n"
                        "for (const [, title, href] of text.matchAll(link)) {\n"
                        "    links.push({ title, href: `${base}/${href}` });\n"
                        "}\n"
                        "const next = `[${title}](${href})`;\n")},
        {"Python with comments", QStringLiteral("# Read the settings\n"
                                                "import json\n"
                                                "\n"
                                                "# Parse them\n"
                                                "def load(path):\n"
                                                "    with open(path) as f:\n"
                                                "        return json.load(f)\n")},
    };
}

// Real Markdown with headings, links, lists, task boxes and a table, each carrying code in a fence
// or in backticks, so the code inside must not make a document look like code.
inline std::vector<Snippet> markdown() {
    return {
        {"a README with code in fences",
         QStringLiteral("# Quillstack\n"
                        "\n"
                        "A clipboard history for the Linux desktop. See [the guide](docs/guide.md).\n"
                        "\n"
                        "## Build\n"
                        "\n"
                        "```js\n"
                        "const label = /^[a-z0-9]([a-z0-9-]*[a-z0-9])?$/i;\n"
                        "export function isHost(name) {\n"
                        "    return name.split('.').every((part) => label.test(part));\n"
                        "}\n"
                        "```\n"
                        "\n"
                        "- Fast search\n"
                        "- Pinned items\n")},
        {"notes with code in spans",
         QStringLiteral("## Parsing\n"
                        "\n"
                        "Call `parse(text);` to get `{ title, body }`, then `render(body);`.\n"
                        "The [parser](src/parse.js) returns `null` for an empty text.\n"
                        "\n"
                        "- [x] links\n"
                        "- [ ] tables\n")},
        {"a table of options", QStringLiteral("| Option | Default |\n"
                                              "|--------|---------|\n"
                                              "| `--jobs` | 4 |\n"
                                              "| `--watch` | off |\n"
                                              "\n"
                                              "Set them in **settings.json** or on the command line.\n")},
    };
}

} // namespace MarkdownLookalikes
