/*
 * Locates a read-only directory of resources and hands out checked paths to the files in it.
 * `module()` finds the bundle once, under "<prefix>/share/quillstack", using the running
 * executable's own path. `at()` wraps any directory that exists, and both give none rather than an
 * unusable bundle. `pathForResource` joins "<name>.<type>" only after both parts pass
 * `isSafeName`, and `readFile` loads a found file whole.
 */
#include "ResourceBundle.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace SyntaxHighlighter {
namespace {

// Any "..", even inside a name such as "a..b", is rejected, so no part can climb out of the
// directory.
bool isSafeName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

} // namespace

const std::optional<ResourceBundle>& ResourceBundle::module() {
    // Built once under the language's thread-safe static initialisation, so a bundle missing at
    // the first call stays none for the whole process. For example, "/opt/x/bin/app" gives
    // "/opt/x/share/quillstack/<kDirectoryName>".
    static const std::optional<ResourceBundle> bundle = []() -> std::optional<ResourceBundle> {
        std::error_code error;
        // On Linux "/proc/self/exe" links to the running binary; if the link can't be read, there
        // is no bundle.
        const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return std::nullopt;
        return at(executable.parent_path().parent_path() / "share" / "quillstack" / kDirectoryName);
    }();
    return bundle;
}

std::optional<ResourceBundle> ResourceBundle::at(const std::filesystem::path& directory) {
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        return std::nullopt;
    return ResourceBundle(directory);
}

std::optional<std::filesystem::path> ResourceBundle::pathForResource(std::string_view name,
                                                                     std::string_view type) const {
    if (!isSafeName(name) || !isSafeName(type))
        return std::nullopt;
    // For example, name "highlight.min" and type "js" give "<directory>/highlight.min.js".
    std::filesystem::path path = m_directory / (std::string(name) + "." + std::string(type));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return path;
}

std::vector<std::string> ResourceBundle::resourceNames(std::string_view type) const {
    std::vector<std::string> names;
    std::string suffix = "." + std::string(type);
    std::error_code error;
    // A directory that can't be listed sets `error`, and the loop yields an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(m_directory, error)) {
        std::string name = entry.path().filename().string();
        // The length test leaves out a file named only ".css" when the type is "css".
        if (name.size() > suffix.size() && name.ends_with(suffix) && entry.is_regular_file(error))
            names.push_back(std::move(name));
    }
    return names;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    // Only the input stream's badbit is tested, so an empty file gives an empty string, not none.
    if (file.bad())
        return std::nullopt;
    return std::move(content).str();
}

} // namespace SyntaxHighlighter
