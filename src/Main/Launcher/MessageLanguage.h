#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Launcher {

// The languages the command line speaks, as the program's windows do.
enum class Language { English, Polish };

// A lookup of an environment variable: its value, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The language the locale environment asks for messages, by the usual precedence: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty names the locale; in the C or POSIX
// locale messages are English. Otherwise LANGUAGE, when set, lists the preferred languages, else
// the locale names the one. As in the program, the first preferred language decides: Polish
// when it is Polish ("pl", "pl_PL.UTF-8", "pl_PL@euro"...), English for any other.
Language environmentLanguage(const EnvironmentLookup& variable);

// The language for the in-app language setting `selection` ("pl", "en", "system"; anything else,
// or no setting, follows the system as "system" does).
Language languageOfSelection(const std::optional<std::string>& selection, Language systemLanguage);

// The language of the command line's messages, for the launcher and the full program alike: the
// in-app language stored in the settings file, else the environment's. Read once, on first use.
Language messageLanguage();

} // namespace Launcher
