// A CLIPBOARD owner for tests (or of another selection: --selection PRIMARY): offers the given
// targets with the contents of the given files, or takes the selection and never answers (--silent),
// or answers only the list of targets (--silent-after-targets). Prints "owner" once it owns the
// selection and exits when it loses it; with --tell-served, also "served" each time it has handed
// over the bytes of a target, and with --tell-asked, "asked" each time the bytes of a target are
// asked for.
// Contents longer than kIncrementSize go in increments (INCR), as real owners send them: the server
// refuses a property larger than its request size (16 MB on Xvfb) and closes the connection. With
// --piece-delay, each increment waits that many milliseconds (a slow owner, a remote connection);
// with --stop-after, increments stop once that many bytes are sent (an owner that hangs midway).
// With --finish-transfers, increments under way when the selection is lost are still sent to their
// end, as toolkits do, before the owner exits.
//
//   qs-test-selection-owner [--selection NAME] [--silent | --silent-after-targets] [--tell-served]
//                           [--tell-asked] [--piece-delay MS] [--stop-after BYTES] [--finish-transfers]
//                           TARGET=FILE...
#include <XcbSelectionOwner.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using XcbSelectionOwner::internAtom;
using XcbSelectionOwner::notifyRequestor;

constexpr std::size_t kIncrementSize = 256 * 1024;

// An increment transfer under way: the requestor's property gets the next piece each time the
// requestor deletes it.
struct Increments {
    xcb_atom_t type;
    const std::string* bytes;
    std::size_t sent = 0;
};

} // namespace

int main(int argc, char** argv) {
    bool silent = false;
    bool silentAfterTargets = false;
    bool tellServed = false;
    bool tellAsked = false;
    bool finishTransfers = false;
    unsigned pieceDelayMs = 0;
    std::size_t stopAfter = std::string::npos;
    std::string selectionName = "CLIPBOARD";
    std::vector<std::pair<std::string, std::string>> offers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--selection" && i + 1 < argc) {
            selectionName = argv[++i];
            continue;
        }
        if ((arg == "--piece-delay" || arg == "--stop-after") && i + 1 < argc) {
            const unsigned long value = std::strtoul(argv[++i], nullptr, 10);
            if (arg == "--piece-delay")
                pieceDelayMs = static_cast<unsigned>(value);
            else
                stopAfter = value;
            continue;
        }
        if (arg == "--silent" || arg == "--silent-after-targets") {
            (arg == "--silent" ? silent : silentAfterTargets) = true;
            continue;
        }
        if (arg == "--tell-served" || arg == "--tell-asked" || arg == "--finish-transfers") {
            (arg == "--tell-served"  ? tellServed
             : arg == "--tell-asked" ? tellAsked
                                     : finishTransfers) = true;
            continue;
        }
        const auto equals = arg.rfind('=');
        if (equals == std::string::npos)
            return 2;
        std::ifstream file(arg.substr(equals + 1), std::ios::binary);
        offers.emplace_back(arg.substr(0, equals), std::string(std::istreambuf_iterator<char>(file),
                                                               std::istreambuf_iterator<char>()));
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t selection = internAtom(c, selectionName.c_str());
    const xcb_atom_t targets = internAtom(c, "TARGETS");
    const xcb_atom_t incr = internAtom(c, "INCR");
    std::map<xcb_atom_t, const std::string*> data;
    for (const auto& [target, bytes] : offers)
        data[internAtom(c, target.c_str())] = &bytes;
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Increments> transfers;
    bool lost = false;

    // A real timestamp, from a property change on our own window.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (found)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (found)
            break;
    }
    xcb_set_selection_owner(c, window, selection, time);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owns = owner && owner->owner == window;
    std::free(owner);
    if (!owns)
        return 1;
    std::printf("owner\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            lost = true;
            if (!finishTransfers || transfers.empty())
                break;
            continue;
        }
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            const auto found = transfers.find({change->window, change->atom});
            if (change->state == XCB_PROPERTY_DELETE && found != transfers.end() &&
                found->second.sent < stopAfter) {
                // The next piece; an empty one ends the transfer.
                if (pieceDelayMs > 0)
                    ::usleep(pieceDelayMs * 1000);
                Increments& transfer = found->second;
                const std::size_t size = std::min(kIncrementSize, transfer.bytes->size() - transfer.sent);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, change->window, change->atom, transfer.type, 8,
                                    static_cast<uint32_t>(size), transfer.bytes->data() + transfer.sent);
                xcb_flush(c);
                transfer.sent += size;
                if (size == 0) {
                    transfers.erase(found);
                    if (tellServed) {
                        std::printf("served\n");
                        std::fflush(stdout);
                    }
                    if (lost && transfers.empty()) {
                        std::free(event);
                        break;
                    }
                }
            }
            std::free(event);
            continue;
        }
        const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        const bool answers =
            type == XCB_SELECTION_REQUEST && !silent && (!silentAfterTargets || request->target == targets);
        if (answers && tellAsked && request->target != targets) {
            std::printf("asked\n");
            std::fflush(stdout);
        }
        if (answers) {
            xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
            bool incremental = false;
            if (request->target == targets) {
                std::vector<xcb_atom_t> list{targets};
                for (const auto& entry : data)
                    list.push_back(entry.first);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                    static_cast<uint32_t>(list.size()), list.data());
            } else if (const auto it = data.find(request->target);
                       it != data.end() && it->second->size() > kIncrementSize) {
                // The requestor's deletions of the property ask for the pieces.
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
                const auto size = static_cast<uint32_t>(it->second->size());
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, incr, 32, 1,
                                    &size);
                transfers[{request->requestor, property}] = {request->target, it->second};
                incremental = true;
            } else if (it != data.end()) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target,
                                    8, static_cast<uint32_t>(it->second->size()), it->second->data());
            } else {
                property = XCB_ATOM_NONE;
            }
            notifyRequestor(c, *request, property);
            if (tellServed && property != XCB_ATOM_NONE && request->target != targets && !incremental) {
                std::printf("served\n");
                std::fflush(stdout);
            }
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
