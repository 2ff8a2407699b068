#include "MessageLanguage.h"

#include "SettingsFileReader.h"

#include <cstdlib>
#include <string_view>

namespace Launcher {

namespace {

// The language code of a locale name or language tag ("pl_PL.UTF-8" and "pl-PL" give "pl").
std::string_view languageCode(std::string_view name) {
    return name.substr(0, name.find_first_of("_-.@"));
}

Language languageOfName(std::string_view name) {
    return languageCode(name) == "pl" ? Language::Polish : Language::English;
}

} // namespace

Language environmentLanguage(const EnvironmentLookup& variable) {
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = variable(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return Language::English;
    const char* languages = variable("LANGUAGE");
    std::string_view preferred = languages ? languages : "";
    // Empty entries ("::pl") name nothing.
    while (preferred.starts_with(':'))
        preferred.remove_prefix(1);
    if (!preferred.empty())
        return languageOfName(preferred.substr(0, preferred.find(':')));
    return languageOfName(locale);
}

Language languageOfSelection(const std::optional<std::string>& selection, Language systemLanguage) {
    if (selection == "pl")
        return Language::Polish;
    if (selection == "en")
        return Language::English;
    return systemLanguage;
}

Language messageLanguage() {
    // The key the language manager stores the choice under (SettingsKeys::appLanguage, a Qt string).
    static const Language language = languageOfSelection(
        storedString(settingsFilePath(), "appLanguage"),
        environmentLanguage([](const char* name) { return static_cast<const char*>(std::getenv(name)); }));
    return language;
}

} // namespace Launcher
