#include "Platform/Wayland/ActiveWindowWatcher.h"

#include "Platform/Wayland/ForeignToplevels.h"
#include "Platform/Wayland/PlasmaWindows.h"

namespace Platform::Wayland {

std::unique_ptr<ActiveWindowWatcher> ActiveWindowWatcher::create(WaylandConnection& connection) {
    if (auto toplevels = ForeignToplevels::create(connection))
        return toplevels;
    return PlasmaWindows::create(connection);
}

} // namespace Platform::Wayland
