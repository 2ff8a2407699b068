/*
 * Converts between a Shortcut, which is a key position with Carbon-style modifier bits, and GNOME
 * accelerator text, going through an intermediate Parsed form. parse reads the bracketed modifiers
 * into Modifier bits and turns the rest of the text into an xkb keysym or the Above_Tab marker.
 * modifiersOf maps a shortcut's Carbon bits onto the same bits, so both directions compare
 * modifiers in one vocabulary. The KeyboardLayout passed in links keysyms to keys both ways.
 */
#include "Hotkeys/GnomeCustomShortcuts/GnomeAccelerator.h"

#include "Hotkeys/KeyboardLayout.h"

#include <xkbcommon/xkbcommon.h>

namespace Hotkeys::GnomeAccelerator {
namespace {

// `other` marks a modifier that parses but has no Carbon counterpart. toShortcut rejects it, and
// fires never matches it, because modifiersOf never sets this bit.
enum Modifier : unsigned {
    shift = 1,
    control = 2,
    alt = 4,
    super = 8,
    // Anything a shortcut cannot store.
    other = 16,
};

struct Parsed {
    unsigned modifiers = 0;
    xkb_keysym_t keysym = XKB_KEY_NoSymbol;
    // Mutter's own name for the key above Tab, whatever it types.
    bool aboveTab = false;
};

// The modifiers GNOME's parsers know, by their names in angle brackets (compared without case).
unsigned modifierNamed(const QString& name) {
    // An unknown name yields 0, which parse treats as a malformed accelerator.
    static const std::pair<const char*, unsigned> names[] = {
        {"shift", shift}, {"control", control}, {"ctrl", control}, {"ctl", control}, {"primary", control},
        {"alt", alt},     {"mod1", alt},        {"super", super},  {"mod4", super},  {"meta", other},
        {"hyper", other}, {"mod2", other},      {"mod3", other},   {"mod5", other},  {"release", other},
    };
    for (const auto& [known, modifier] : names) {
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return modifier;
    }
    return 0;
}

std::optional<Parsed> parse(const QString& accelerator) {
    Parsed parsed;
    QStringView rest(accelerator);
    rest = rest.trimmed();
    // For example, "<Shift><Super>v" takes "Shift", leaving "<Super>v", then "Super", leaving "v",
    // so modifiers are 1|8 = 9.
    while (rest.startsWith(u'<')) {
        const qsizetype end = rest.indexOf(u'>');
        // A "<" with no closing ">" fails the whole parse.
        if (end < 0)
            return std::nullopt;
        const unsigned modifier = modifierNamed(rest.mid(1, end - 1).toString());
        if (modifier == 0)
            return std::nullopt;
        parsed.modifiers |= modifier;
        rest = rest.mid(end + 1);
    }
    // Blank text, or modifiers with no key after them, give none.
    if (rest.isEmpty())
        return std::nullopt;
    // Above_Tab skips the keysym lookup; the keysym stays NoSymbol and only the flag is used.
    if (rest == QLatin1String("Above_Tab")) {
        parsed.aboveTab = true;
        return parsed;
    }
    const QByteArray name = rest.toUtf8();
    parsed.keysym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_NO_FLAGS);
    if (parsed.keysym == XKB_KEY_NoSymbol)
        parsed.keysym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (parsed.keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    return parsed;
}

// A shortcut's modifiers as GNOME names them; none with Fn.
std::optional<unsigned> modifiersOf(const Shortcut& shortcut) {
    const qint64 carbon = shortcut.carbonModifiers();
    // Fn has no GNOME name, so a shortcut with it yields no accelerator and fires none.
    if (carbon & CarbonModifier::function)
        return std::nullopt;
    unsigned modifiers = 0;
    if (carbon & CarbonModifier::shift)
        modifiers |= shift;
    if (carbon & CarbonModifier::control)
        modifiers |= control;
    if (carbon & CarbonModifier::option)
        modifiers |= alt;
    if (carbon & CarbonModifier::command)
        modifiers |= super;
    return modifiers;
}

} // namespace

std::optional<QString> fromShortcut(const Shortcut& shortcut, const KeyboardLayout& layout) {
    const std::optional<unsigned> modifiers = modifiersOf(shortcut);
    const std::optional<quint32> keysym = layout.keysym(shortcut.key());
    // A key for which the layout reports NoSymbol counts as empty.
    if (!modifiers || !keysym || *keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    char name[64];
    // Lower-casing means the keysym for "V" is written as "v", so Shift is carried only by
    // "<Shift>". A name length of 0 or less means the keysym has no name.
    if (xkb_keysym_get_name(xkb_keysym_to_lower(*keysym), name, sizeof name) <= 0)
        return std::nullopt;
    QString accelerator;
    static const std::pair<unsigned, const char*> written[] = {
        {shift, "<Shift>"}, {control, "<Control>"}, {alt, "<Alt>"}, {super, "<Super>"}};
    // The fixed order gives, for modifiers 9, "<Shift><Super>" whatever order the input used.
    for (const auto& [modifier, text] : written) {
        if (*modifiers & modifier)
            accelerator += QLatin1String(text);
    }
    return accelerator + QString::fromUtf8(name);
}

std::optional<Shortcut> toShortcut(const QString& accelerator, const KeyboardLayout& layout) {
    const std::optional<Parsed> parsed = parse(accelerator);
    if (!parsed || (parsed->modifiers & other))
        return std::nullopt;
    std::optional<Key> key =
        parsed->aboveTab ? std::optional(Key::backtick) : layout.keyTyping(parsed->keysym);
    if (!key)
        return std::nullopt;
    qint64 carbon = 0;
    if (parsed->modifiers & shift)
        carbon |= CarbonModifier::shift;
    if (parsed->modifiers & control)
        carbon |= CarbonModifier::control;
    if (parsed->modifiers & alt)
        carbon |= CarbonModifier::option;
    if (parsed->modifiers & super)
        carbon |= CarbonModifier::command;
    return Shortcut(key->rawValue, carbon);
}

bool fires(const QString& accelerator, const Shortcut& shortcut, const KeyboardLayout& layout) {
    const std::optional<Parsed> parsed = parse(accelerator);
    const std::optional<unsigned> modifiers = modifiersOf(shortcut);
    // Modifiers must match exactly, so "<Shift>v" does not fire for Shift+Control+V.
    if (!parsed || !modifiers || parsed->modifiers != *modifiers)
        return false;
    if (parsed->aboveTab)
        return shortcut.key() == Key::backtick;
    return layout.types(shortcut.key(), parsed->keysym);
}

} // namespace Hotkeys::GnomeAccelerator
