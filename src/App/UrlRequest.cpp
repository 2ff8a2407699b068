/*
 * Reads the action of quillstack: URLs and turns the command line into a LaunchRequest. Each
 * argument is tested in turn against the instance command flags, the show-history flag, the
 * shortcut flag with its name, and the relaunch flag; any other argument not starting with "-" is
 * kept only if it parses strictly as a URL with a scheme. Instance commands are gathered as given,
 * then reordered by the flag table.
 */
#include "UrlRequest.h"

#include <Platform/Relauncher.h>

namespace App {

namespace {
// Strips every leading and trailing "/" but keeps inner ones: "//show/" gives "show", and "///"
// gives an empty string.
QString trimSlashes(QString text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char('/'))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char('/'))
        --end;
    return text.mid(start, end - start);
}
} // namespace

std::optional<QString> quillstackAction(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    if (url.scheme().toLower() != QLatin1String("quillstack"))
        return std::nullopt;
    const QString host = url.host();
    const QString raw = host.isEmpty() ? url.path() : host;
    return trimSlashes(raw).toLower();
}

std::optional<Platform::InstanceCommand> LaunchRequest::commandNeedingAnInstance() const {
    for (const Platform::InstanceCommand command : commands) {
        if (Platform::needsRunningInstance(command))
            return command;
    }
    return std::nullopt;
}

LaunchRequest parseCommandLine(const QStringList& arguments) {
    LaunchRequest request;
    QList<Platform::InstanceCommand> given;
    // Starts at 1 to skip the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Instance command flags are tried first, so they win over every other match.
        if (const auto command = Platform::instanceCommandOfFlag(argument.toStdString())) {
            given.append(*command);
        } else if (argument == QLatin1String("--show-history")) {
            request.showHistory = true;
        } else if (argument.toStdString() == Platform::shortcutFlag) {
            // The name that follows is no option, whatever it looks like (the command refuses an empty
            // one, or one that starts with "-").
            if (i + 1 < arguments.size() && !arguments.at(i + 1).isEmpty() &&
                !arguments.at(i + 1).startsWith(QLatin1Char('-')))
                request.shortcut = arguments.at(++i);
        } else if (argument == QLatin1String(Platform::Relauncher::relaunchFlag)) {
            request.relaunched = true;
        } else if (!argument.startsWith(QLatin1Char('-'))) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid() && !url.scheme().isEmpty())
                request.urls.append(url);
        }
    }
    // Walking the table rather than `given` drops duplicates and fixes the order: a flag given
    // twice, or after another, is listed once, in table position.
    for (const Platform::InstanceCommandFlag& entry : Platform::instanceCommandFlags) {
        if (given.contains(entry.command))
            request.commands.append(entry.command);
    }
    return request;
}

} // namespace App
