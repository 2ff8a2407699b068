#include "SettingsFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>

namespace Launcher {

namespace {

// Deeper nesting makes the program refuse the file.
constexpr int maxNesting = 1024;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The code unit of a "\u" escape at `at` ("\u" and four hex digits), if there is one.
std::optional<unsigned> escapedUnit(std::string_view text, size_t at) {
    if (text.size() - at < 6 || text[at] != '\\' || text[at + 1] != 'u')
        return std::nullopt;
    unsigned unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        if (!isHexDigit(text[i]))
            return std::nullopt;
        unit = unit * 16 + unsigned(isDigit(text[i]) ? text[i] - '0' : (text[i] | 0x20) - 'a' + 10);
    }
    return unit;
}

// A control character as the standard escapes it.
std::string escapedControl(unsigned char c) {
    constexpr char hex[] = "0123456789abcdef";
    return {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
}

// The program's JSON reader is lenient where the standard is strict, and a file a user edited may
// rely on it: control characters and unknown escapes in strings, a lone half of a surrogate pair
// escaped, numbers such as ".5" or "1.". This writes those the standard way and leaves everything
// else as it is, so that the strict parser accepts what the program accepts and refuses the rest.
// Nothing when the text needs no change, which is the rule: the text is then not copied.
std::optional<std::string> withStandardSpelling(std::string_view text) {
    std::string out;
    size_t copied = 0;
    bool changed = false;
    const auto replace = [&](size_t at, size_t length, std::string_view with) {
        out.append(text.substr(copied, at - copied));
        out.append(with);
        copied = at + length;
        changed = true;
    };
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            while (at < text.size() && text[at] != '"') {
                const auto d = static_cast<unsigned char>(text[at]);
                if (d < 0x20) {
                    replace(at, 1, escapedControl(d));
                    ++at;
                } else if (d != '\\' || at + 1 == text.size()) {
                    ++at;
                } else if (const std::optional<unsigned> unit = escapedUnit(text, at)) {
                    const bool high = *unit >= 0xD800 && *unit <= 0xDBFF;
                    const std::optional<unsigned> next = high ? escapedUnit(text, at + 6) : std::nullopt;
                    if (high && next && *next >= 0xDC00 && *next <= 0xDFFF) {
                        at += 12;
                        continue;
                    }
                    // A lone half reads as a replacement character.
                    if (*unit >= 0xD800 && *unit <= 0xDFFF)
                        replace(at, 6, "\\ufffd");
                    at += 6;
                } else {
                    // A known escape, a broken "\u" and an escaped non-ASCII byte stay: the program
                    // refuses the last two, and so does the parser. An unknown escape stands for the
                    // character escaped.
                    const auto escaped = static_cast<unsigned char>(text[at + 1]);
                    if (escaped < 0x20)
                        replace(at, 2, escapedControl(escaped));
                    else if (escaped < 0x80 &&
                             std::string_view("\"\\/bfnrtu").find(char(escaped)) == std::string_view::npos)
                        replace(at, 2, text.substr(at + 1, 1));
                    at += 2;
                }
            }
            ++at;
        } else if (c == '-' || c == '.' || isDigit(c)) {
            // A number: a missing digit before or after its point is written as 0.
            size_t end = at;
            while (end < text.size() && (isDigit(text[end]) ||
                                         std::string_view("+-.eE").find(text[end]) != std::string_view::npos))
                ++end;
            const std::string_view number = text.substr(at, end - at);
            const size_t point = number.find('.');
            const size_t exponent = number.find_first_of("eE");
            const size_t integer = number.starts_with('-') ? 1 : 0;
            const bool digitBefore = point != std::string_view::npos && point > integer;
            const bool digitAfter =
                point != std::string_view::npos && point + 1 < number.size() && isDigit(number[point + 1]);
            if (point != std::string_view::npos && point < exponent && digitBefore != digitAfter)
                replace(at + point, 1, digitBefore ? ".0" : "0.");
            at = end;
        } else {
            ++at;
        }
    }
    if (!changed)
        return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

// Follows the parse and keeps the last string under `key` at the top level; another value under
// the key clears it. Refuses a top level that is no object and nesting deeper than the program's.
class TopLevelString {
public:
    using Json = nlohmann::json;

    explicit TopLevelString(std::string_view key) : m_key(key) {}

    std::optional<std::string> found() const { return m_topLevelIsObject ? m_found : std::nullopt; }

    bool null() { return value(nullptr); }
    bool boolean(bool) { return value(nullptr); }
    bool number_integer(Json::number_integer_t) { return value(nullptr); }
    bool number_unsigned(Json::number_unsigned_t) { return value(nullptr); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return value(nullptr); }
    bool string(Json::string_t& text) { return value(&text); }
    bool binary(Json::binary_t&) { return value(nullptr); }
    bool start_object(std::size_t) {
        if (m_depth == 0)
            m_topLevelIsObject = true;
        else
            value(nullptr);
        return ++m_depth <= maxNesting;
    }
    bool start_array(std::size_t) { return m_depth > 0 && value(nullptr) && ++m_depth <= maxNesting; }
    bool end_object() { return --m_depth >= 0; }
    bool end_array() { return --m_depth >= 0; }
    bool key(Json::string_t& name) {
        m_keyWanted = m_depth == 1 && name == m_key;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // A value begins; false for one at the top level, which must be an object.
    bool value(Json::string_t* text) {
        if (m_depth == 0)
            return false;
        if (m_keyWanted)
            m_found = text ? std::optional<std::string>(std::move(*text)) : std::nullopt;
        m_keyWanted = false;
        return true;
    }

    std::string_view m_key;
    int m_depth = 0;
    bool m_topLevelIsObject = false;
    bool m_keyWanted = false;
    std::optional<std::string> m_found;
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
    const std::optional<std::string> respelled = withStandardSpelling(json);
    const std::string_view standard = respelled ? std::string_view(*respelled) : json;
    TopLevelString reader(key);
    if (!nlohmann::json::sax_parse(standard.begin(), standard.end(), &reader))
        return std::nullopt;
    return reader.found();
}

} // namespace Launcher
