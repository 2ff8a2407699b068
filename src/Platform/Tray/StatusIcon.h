#pragma once

#include <QIcon>
#include <QString>

namespace Platform {

// The status icon for the tray: the drawing `svgPath` at whatever size the tray asks for. Dimmed,
// its colours are turned into greys of the same lightness, so the icon looks inactive yet keeps its
// contrast with the panel (fading it, as a disabled icon would be, lost it on dark panels).
//
// `themeName` is the name of the icon's one-colour form in the desktop's icon theme (empty: none).
// The icon carries it as its name: a StatusNotifierItem host receives it beside the drawn pictures
// and may draw the themed form in its panel's own colour instead; an XEmbed tray always shows the
// drawing.
QIcon statusIcon(const QString& svgPath, const QString& themeName, bool dimmed);

} // namespace Platform
