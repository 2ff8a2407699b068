// A one-off reader of the Wayland clipboard for tests, as an application's paste that asks for
// several types of one copy: reads each TYPE in turn from the current selection through data control
// (no window or focus needed) and prints "TYPE=BYTES" for each.
//   qs-test-wayland-reader TYPE...
#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

wl_seat* seat = nullptr;
zwlr_data_control_manager_v1* manager = nullptr;
zwlr_data_control_offer_v1* newest = nullptr;
zwlr_data_control_offer_v1* selection = nullptr;
bool selectionCame = false;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}
void globalRemove(void*, wl_registry*, uint32_t) {}

void dataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    newest = offer;
}
void selectionEvent(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    selection = offer == newest ? offer : nullptr;
    selectionCame = true;
}
void finished(void*, zwlr_data_control_device_v1*) {}
void primarySelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}

} // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    static const wl_registry_listener registryListener{global, globalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !manager)
        return 2;
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    static const zwlr_data_control_device_v1_listener deviceListener{dataOffer, selectionEvent, finished,
                                                                     primarySelection};
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, nullptr);
    while (!selectionCame && wl_display_dispatch(display) != -1) {
    }
    if (!selection)
        return 3;
    // One type after the other from the same offer, as an application pasting does.
    for (int i = 1; i < argc; ++i) {
        int fds[2];
        if (pipe(fds) != 0)
            return 4;
        zwlr_data_control_offer_v1_receive(selection, argv[i], fds[1]);
        wl_display_flush(display);
        close(fds[1]);
        std::string bytes;
        char chunk[4096];
        for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, size_t(n));
        close(fds[0]);
        std::printf("%s=%s\n", argv[i], bytes.c_str());
    }
    std::fflush(stdout);
    return 0;
}
