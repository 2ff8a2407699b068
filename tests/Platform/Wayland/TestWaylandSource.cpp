// A Wayland clipboard owner for tests: publishes a selection with the given types through data
// control (no window or focus needed) and serves it until another selection replaces it.
//   qs-test-wayland-source [--hang] [--piece-delay MS] [--stop-after BYTES] [--repeat-to BYTES]
//                          TYPE=FILE...
// --hang: takes every request for data but never writes or closes the pipe, as a hung program.
// --piece-delay: writes the data in pieces of 256 KiB, each that many milliseconds after the one
// before (a slow program). --stop-after: stops writing once that many bytes are written and keeps
// the pipe open (a program that hangs midway). --repeat-to: the data is the file's bytes repeated
// to that many bytes in all, made while they are written (a copy of hundreds of megabytes needs no
// file or memory of that size).
// Like many programs, it takes a write the pipe refuses (EAGAIN, EPIPE) for the end of the transfer.
// Prints "owner" once the compositor has the selection.
#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::map<std::string, std::string> offers;
bool hang = false;
unsigned pieceDelayMs = 0;
size_t stopAfter = std::string::npos;
size_t repeatTo = 0;
bool cancelled = false;
std::vector<int> heldPipes;
wl_seat* seat = nullptr;
zwlr_data_control_manager_v1* manager = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}
void globalRemove(void*, wl_registry*, uint32_t) {}

void send(void*, zwlr_data_control_source_v1*, const char* type, int32_t fd) {
    if (hang) {
        heldPipes.push_back(fd);
        return;
    }
    const auto found = offers.find(type);
    if (found != offers.end() && !found->second.empty()) {
        const std::string& bytes = found->second;
        const size_t total = repeatTo > 0 ? repeatTo : bytes.size();
        // Any stretch of up to a mebibyte of the data starts within the first copy of its bytes here.
        std::string window = bytes;
        while (repeatTo > 0 && window.size() < bytes.size() + 1024 * 1024)
            window += bytes;
        const size_t pieceSize = pieceDelayMs > 0 ? 256 * 1024 : total;
        const size_t end = std::min(total, stopAfter);
        size_t written = 0;
        while (written < end) {
            if (written > 0 && pieceDelayMs > 0)
                usleep(pieceDelayMs * 1000);
            const size_t at = written % bytes.size();
            const ssize_t n =
                write(fd, window.data() + at, std::min({pieceSize, end - written, window.size() - at}));
            if (n <= 0)
                break;
            written += size_t(n);
        }
        if (written < total && written == stopAfter) {
            heldPipes.push_back(fd);
            return;
        }
    }
    close(fd);
}
void cancel(void*, zwlr_data_control_source_v1*) {
    cancelled = true;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--hang") {
            hang = true;
            continue;
        }
        if ((argument == "--piece-delay" || argument == "--stop-after" || argument == "--repeat-to") &&
            i + 1 < argc) {
            const unsigned long value = std::strtoul(argv[++i], nullptr, 10);
            if (argument == "--piece-delay")
                pieceDelayMs = unsigned(value);
            else if (argument == "--stop-after")
                stopAfter = value;
            else
                repeatTo = value;
            continue;
        }
        // Types may hold '=' ("text/plain;charset=utf-8"); paths here do not.
        const size_t equals = argument.rfind('=');
        std::ifstream file(argument.substr(equals + 1), std::ios::binary);
        offers[argument.substr(0, equals)] =
            std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // A reader that gives up closes its end: the write fails instead of ending this program.
    std::signal(SIGPIPE, SIG_IGN);
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    static const wl_registry_listener registryListener{global, globalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !manager)
        return 2;
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager);
    static const zwlr_data_control_source_v1_listener sourceListener{send, cancel};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    for (const auto& [type, bytes] : offers)
        zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("owner\n");
    std::fflush(stdout);
    while (!cancelled && wl_display_dispatch(display) != -1) {
    }
    return 0;
}
