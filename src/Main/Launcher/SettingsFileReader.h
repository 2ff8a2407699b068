#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Launcher {

// The settings file the full program keeps (Platform::UserDefaults): $XDG_CONFIG_HOME/quillstack/
// settings.json, else $HOME/.config/quillstack/settings.json, found as Qt finds the generic
// configuration folder. The program opens the file at this path too.
std::string settingsFilePath();

// The string stored under the top-level `key` of the settings file at `path`, read without Qt and
// without changing the file. Nothing when the file is missing, is not a regular file, or cannot be
// read, when the program would refuse it (not JSON, or a top level that is not an object), or when
// the key holds no string. The program's own reading is the measure: what it accepts is accepted,
// and of a key given twice the last value counts.
std::optional<std::string> storedString(const std::string& path, std::string_view key);

// The same reading of a settings file's text.
std::optional<std::string> topLevelString(std::string_view json, std::string_view key);

} // namespace Launcher
