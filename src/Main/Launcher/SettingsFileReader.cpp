#include "SettingsFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Launcher {

namespace {

// Deeper nesting makes the program refuse the file.
constexpr int maxNesting = 1024;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// A reading of one JSON text that accepts what Qt's parser accepts, closely enough for a file the
// program wrote or a user edited: strict about structure, encoding and nesting, lenient where Qt is
// (control characters and unknown escapes in strings, numbers such as ".5" or "1.").
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    std::optional<std::string> topLevelString(std::string_view key) {
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_at = 3;
        std::optional<std::string> found;
        if (!take('{') || !object(1, key, &found))
            return std::nullopt;
        skipSpace();
        return m_at == m_text.size() ? found : std::nullopt;
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_at;
    }
    bool take(char c) {
        skipSpace();
        if (peek() != c || atEnd())
            return false;
        ++m_at;
        return true;
    }

    // After "{": the members up to the closing "}". The last string under `key` goes to `found`,
    // when given; another value under it clears it.
    bool object(int depth, std::string_view key, std::optional<std::string>* found) {
        if (depth > maxNesting)
            return false;
        if (take('}'))
            return true;
        do {
            std::string name;
            if (!take('"') || !string(&name) || !take(':'))
                return false;
            const bool wanted = found && name == key;
            skipSpace();
            const bool isString = peek() == '"';
            std::string text;
            if (!value(depth, wanted ? &text : nullptr))
                return false;
            if (wanted)
                *found = isString ? std::optional<std::string>(std::move(text)) : std::nullopt;
        } while (take(','));
        return take('}');
    }

    // After "[": the elements up to the closing "]".
    bool array(int depth) {
        if (depth > maxNesting)
            return false;
        if (take(']'))
            return true;
        do {
            if (!value(depth, nullptr))
                return false;
        } while (take(','));
        return take(']');
    }

    // A value; a string's text goes to `text`, when given.
    bool value(int depth, std::string* text) {
        skipSpace();
        switch (peek()) {
        case '{':
            ++m_at;
            return object(depth + 1, {}, nullptr);
        case '[':
            ++m_at;
            return array(depth + 1);
        case '"':
            ++m_at;
            return string(text);
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    bool word(std::string_view literal) {
        if (!m_text.substr(m_at).starts_with(literal))
            return false;
        m_at += literal.size();
        return true;
    }

    bool digits() {
        const size_t start = m_at;
        while (isDigit(peek()))
            ++m_at;
        return m_at > start;
    }

    bool number() {
        if (peek() == '-')
            ++m_at;
        bool hasDigits = false;
        if (peek() == '0') {
            ++m_at;
            hasDigits = true;
        } else {
            hasDigits = digits();
        }
        if (peek() == '.') {
            ++m_at;
            hasDigits = digits() || hasDigits;
        }
        if (!hasDigits)
            return false;
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            return digits();
        }
        return true;
    }

    // Four hex digits of a "\u" escape.
    std::optional<unsigned> hexQuad() {
        if (m_text.size() - m_at < 4)
            return std::nullopt;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(m_text[m_at + size_t(i)]);
            if (digit < 0)
                return std::nullopt;
            code = code * 16 + unsigned(digit);
        }
        m_at += 4;
        return code;
    }

    // One UTF-8 sequence whose lead byte has been read; false when it is malformed.
    bool utf8Tail(unsigned char lead, std::string* out) {
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 2, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 3, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        else
            return false;
        if (m_text.size() - m_at < size_t(length))
            return false;
        for (int i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(m_text[m_at + size_t(i)]);
            if (byte < (i == 0 ? low : 0x80) || byte > (i == 0 ? high : 0xBF))
                return false;
        }
        if (out)
            out->append(m_text.substr(m_at - 1, size_t(length) + 1));
        m_at += size_t(length);
        return true;
    }

    // After the opening quote: the string up to its closing quote, decoded into `out` when given.
    bool string(std::string* out) {
        while (!atEnd()) {
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return true;
            if (c >= 0x80) {
                if (!utf8Tail(c, out))
                    return false;
                continue;
            }
            if (c != '\\') {
                if (out)
                    *out += char(c);
                continue;
            }
            if (atEnd())
                return false;
            const char escaped = m_text[m_at++];
            if (escaped != 'u') {
                constexpr std::string_view from = "bfnrt", to = "\b\f\n\r\t";
                const size_t simple = from.find(escaped);
                if (out)
                    *out += simple == std::string_view::npos ? escaped : to[simple];
                continue;
            }
            std::optional<unsigned> code = hexQuad();
            if (!code)
                return false;
            // A surrogate pair escaped as two; a lone half is kept as a replacement character.
            if (*code >= 0xD800 && *code <= 0xDBFF && m_text.substr(m_at).starts_with("\\u")) {
                const size_t pair = m_at;
                m_at += 2;
                const std::optional<unsigned> low = hexQuad();
                if (low && *low >= 0xDC00 && *low <= 0xDFFF)
                    code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                else
                    m_at = pair;
            }
            if (*code >= 0xD800 && *code <= 0xDFFF)
                code = 0xFFFD;
            if (out)
                appendUtf8(*out, *code);
        }
        return false;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

std::string settingsFilePath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (configHome && *configHome) {
        folder = configHome;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : "/") + "/.config";
    }
    return folder + "/quillstack/settings.json";
}

std::optional<std::string> storedString(const std::string& path, std::string_view key) {
    // Never blocks: a pipe or a device put in the file's place is not read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::string text;
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
        text.resize(size_t(status.st_size));
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // A file cut short meanwhile is read as far as it goes.
        text.resize(done);
    }
    close(fd);
    return regular ? topLevelString(text, key) : std::nullopt;
}

std::optional<std::string> topLevelString(std::string_view json, std::string_view key) {
    return JsonReader(json).topLevelString(key);
}

} // namespace Launcher
