/*
 * Keeps the English and Polish text of every Message in one table, indexed by the enum's value and
 * checked against it at compile time, and fills in numbered placeholders when a text is asked for.
 * The overload taking a language picks the pattern and copies it while substituting arguments; the
 * overload without one takes messageLanguage(), and the two helpers at the end only choose the
 * message and its argument.
 */
#include "Messages.h"

#include <array>

namespace Launcher {

namespace {

// One table row: the message it belongs to, which only the order check reads, and the pattern in
// each language.
struct Text {
    Message message;
    const char* english;
    const char* polish;
};

// In the order of Message.
constexpr std::array texts = {
    Text{Message::UnknownOption,
         "quillstack: unknown option '%1'\n"
         "Try 'quillstack --help' for the options.\n",
         "quillstack: nieznana opcja „%1”\n"
         "Wpisz „quillstack --help”, aby zobaczyć dostępne opcje.\n"},
    Text{Message::Usage,
         "Usage: quillstack [OPTION...] [quillstack:URL...]\n"
         "\n"
         "Quillstack keeps a history of everything you copy. Without options it starts, or does\n"
         "nothing when it already runs. Each option below is handed to the running Quillstack;\n"
         "the ones marked * start it first when it does not run.\n"
         "\n"
         "  --show-history       * show the history panel (a quillstack: link does the same)\n"
         "  --settings           * open the settings window\n"
         "  --toggle-monitoring    pause watching the clipboard, or resume it, and say which\n"
         "  --clear-history        clear the history, after asking (pinned items and snippets stay)\n"
         "  --quit                 quit Quillstack\n"
         "  --shortcut NAME      * press the global shortcut NAME (showHistory, pastePlainText)\n"
         "                         where it is a GNOME custom shortcut, as GNOME does\n"
         "  --help                 show this help\n"
         "\n"
         "The same requests are the actions of Quillstack's desktop entry: right-click Quillstack\n"
         "among your applications.\n",
         "Użycie: quillstack [OPCJA...] [quillstack:URL...]\n"
         "\n"
         "Quillstack przechowuje historię wszystkiego, co kopiujesz. Bez opcji uruchamia się albo\n"
         "nic nie robi, jeśli już działa. Każda z poniższych opcji trafia do działającego Quillstack;\n"
         "te oznaczone * najpierw go uruchamiają, jeśli nie działa.\n"
         "\n"
         "  --show-history       * pokaż panel historii (to samo robi odnośnik quillstack:)\n"
         "  --settings           * otwórz okno ustawień\n"
         "  --toggle-monitoring    wstrzymaj albo wznów monitorowanie schowka i wypisz nowy stan\n"
         "  --clear-history        wyczyść historię po potwierdzeniu (przypięte elementy i fragmenty\n"
         "                         zostaną zachowane)\n"
         "  --quit                 zakończ Quillstack\n"
         "  --shortcut NAZWA     * naciśnij globalny skrót NAZWA (showHistory, pastePlainText), gdy\n"
         "                         jest niestandardowym skrótem GNOME, tak jak robi to GNOME\n"
         "  --help                 pokaż tę pomoc\n"
         "\n"
         "Te same polecenia znajdziesz, klikając prawym przyciskiem Quillstack w menu aplikacji.\n"},
    Text{Message::MonitoringPaused, "Monitoring paused.\n", "Monitorowanie wstrzymane.\n"},
    Text{Message::MonitoringResumed, "Monitoring resumed.\n", "Monitorowanie wznowione.\n"},
    Text{Message::NotRunning, "Quillstack is not running; %1 needs a running instance.\n",
         "Quillstack nie działa; %1 wymaga działającej instancji.\n"},
    Text{Message::ProgramNotFound,
         "Quillstack: cannot find the program to start: /proc/self/exe cannot be read.\n",
         "Quillstack: nie można znaleźć programu do uruchomienia: nie można odczytać /proc/self/exe.\n"},
    Text{Message::ProgramNotStarted, "Quillstack: cannot start the program %1: %2\n",
         "Quillstack: nie można uruchomić programu %1: %2\n"},
    Text{Message::NeedsX11Session,
         "Quillstack needs an X11 desktop session, and DISPLAY is not set. Start it from within your "
         "desktop session.\n",
         "Quillstack wymaga sesji pulpitu X11, a zmienna DISPLAY nie jest ustawiona. Uruchom go w swojej "
         "sesji pulpitu.\n"},
    Text{Message::AlreadyRunning, "Quillstack: already running.\n", "Quillstack: już działa.\n"},
    Text{Message::NoBusForCommand,
         "Quillstack: the session D-Bus is not reachable, so the running instance cannot be asked.\n",
         "Quillstack: sesyjna magistrala D-Bus jest nieosiągalna, więc nie można zapytać działającej "
         "instancji.\n"},
    Text{Message::NoBus,
         "Quillstack: the session D-Bus is not reachable; other programs cannot ask this instance for the "
         "history, and a second start will not be detected.\n",
         "Quillstack: sesyjna magistrala D-Bus jest nieosiągalna; inne programy nie mogą poprosić tej "
         "instancji o historię, a ponowne uruchomienie nie zostanie wykryte.\n"},
    Text{Message::PreviousInstanceStayed,
         "Quillstack: the previous instance did not quit in time; this new instance stops.\n",
         "Quillstack: poprzednia instancja nie zakończyła się na czas; nowa instancja kończy działanie.\n"},
    Text{Message::RequestNotTaken, "Quillstack: the running instance did not take the request.\n",
         "Quillstack: działająca instancja nie przyjęła żądania.\n"},
    Text{Message::RequestNotAnswered,
         "Quillstack: the running instance did not answer in time; it may still carry out the request "
         "when it responds.\n",
         "Quillstack: działająca instancja nie odpowiedziała na czas; może jeszcze wykonać żądanie, gdy "
         "zacznie odpowiadać.\n"},
    Text{Message::DisplayLost,
         "Quillstack: the X11 display (XWayland) went away; Quillstack starts again once it is back.\n",
         "Quillstack: ekran X11 (XWayland) zniknął; Quillstack uruchomi się ponownie, gdy wróci.\n"},
    Text{Message::DisplayNotBack,
         "Quillstack: the X11 display (XWayland) did not come back within %1 seconds; Quillstack stops.\n",
         "Quillstack: ekran X11 (XWayland) nie wrócił w ciągu %1 sekund; Quillstack kończy działanie.\n"},
    Text{Message::ShortcutNameMissing,
         "quillstack: --shortcut needs the name of a shortcut\n"
         "Try 'quillstack --help' for the options.\n",
         "quillstack: opcja --shortcut wymaga nazwy skrótu\n"
         "Wpisz „quillstack --help”, aby zobaczyć dostępne opcje.\n"},
};

// Evaluated at compile time: row i must hold message i, because lookups index the table by the
// enum's value rather than searching it.
constexpr bool inMessageOrder() {
    for (size_t i = 0; i < texts.size(); ++i) {
        if (size_t(texts[i].message) != i)
            return false;
    }
    return true;
}
// The size is compared with ShortcutNameMissing as the last enum value, so a value added after it
// needs this line to name the new last one; a row out of place or missing fails the build.
static_assert(inMessageOrder() && texts.size() == size_t(Message::ShortcutNameMissing) + 1,
              "one text per message, in the order of Message");

} // namespace

// The parameter named message hides the function of that name inside both overloads.
std::string message(Message message, Language language, std::initializer_list<std::string_view> arguments) {
    const Text& text = texts[size_t(message)];
    const std::string_view pattern = language == Language::Polish ? text.polish : text.english;
    std::string result;
    // Only a first guess at the size: substituted arguments may make the result longer.
    result.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // '%' followed by '1' gives 0, by '2' gives 1, and so on; a character below '1' wraps to a
        // huge unsigned value, and a non-'%' gives 9. Either way the index is then at least the
        // argument count (with fewer than ten arguments), so the character is copied as it is. A
        // "%3" with two arguments therefore stays literally "%3", and a trailing '%' is kept.
        const size_t number = i + 1 < pattern.size() && pattern[i] == '%' ? size_t(pattern[i + 1] - '1') : 9;
        // Example: "cannot start the program %1: %2\n" with {"/usr/bin/q", "denied"}: at '%1' the
        // number is 0, so "/usr/bin/q" is appended.
        if (number < arguments.size()) {
            result += arguments.begin()[number];
            // Skips the digit after '%'. Argument text is appended as it is and never rescanned,
            // so a "%1" inside an argument stays.
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

// Qualified, because the parameter message hides the function name here; messageLanguage() settles
// the language on its first call and keeps it.
std::string message(Message message, std::initializer_list<std::string_view> arguments) {
    return Launcher::message(message, messageLanguage(), arguments);
}

// The command's flag fills the %1 of the NotRunning text.
std::string notRunningMessage(Platform::InstanceCommand command) {
    return message(Message::NotRunning, {Platform::flagOf(command)});
}

std::string monitoringStateMessage(bool paused) {
    return message(paused ? Message::MonitoringPaused : Message::MonitoringResumed);
}

} // namespace Launcher
