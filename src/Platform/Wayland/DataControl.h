#pragma once

#include <QString>

#include <cstdint>

struct wl_interface;
struct wl_proxy;
struct wl_seat;

namespace Platform::Wayland {

class WaylandConnection;

// The two clipboard-manager protocols: the standard ext_data_control_v1 and the older
// wlr_data_control_unstable_v1. They have the same requests and events in the same order, so one
// code path speaks both; only the interfaces of the objects it makes differ. The requests are sent
// through libwayland's generic marshalling with the interfaces of the protocol in use.
class DataControlProtocol {
public:
    // The protocol the compositor offers, preferring the standard one; nullptr with neither.
    static const DataControlProtocol* offeredBy(const WaylandConnection& connection);
    static const DataControlProtocol& standard();
    static const DataControlProtocol& wlroots();

    const wl_interface* manager = nullptr;
    const wl_interface* device = nullptr;
    const wl_interface* source = nullptr;
    const wl_interface* offer = nullptr;
    // The first manager version whose devices carry the primary selection.
    uint32_t primarySince = 1;

    QString name() const;

    wl_proxy* createSource(wl_proxy* manager) const;
    wl_proxy* getDevice(wl_proxy* manager, wl_seat* seat) const;
    void destroyManager(wl_proxy* manager) const;

    void setSelection(wl_proxy* device, wl_proxy* source) const;
    void setPrimarySelection(wl_proxy* device, wl_proxy* source) const;
    void destroyDevice(wl_proxy* device) const;

    void offerType(wl_proxy* source, const QByteArray& mimeType) const;
    void destroySource(wl_proxy* source) const;

    void receive(wl_proxy* offer, const QByteArray& mimeType, int fd) const;
    void destroyOffer(wl_proxy* offer) const;

    // Listener layouts shared by both protocols (the objects passed as plain proxies).
    struct DeviceListener {
        void (*dataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
        void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
        void (*finished)(void* data, wl_proxy* device);
        void (*primarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
    };
    struct SourceListener {
        void (*send)(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
        void (*cancelled)(void* data, wl_proxy* source);
    };
    struct OfferListener {
        void (*offer)(void* data, wl_proxy* offer, const char* mimeType);
    };
    static void listen(wl_proxy* device, const DeviceListener* listener, void* data);
    static void listen(wl_proxy* source, const SourceListener* listener, void* data);
    static void listen(wl_proxy* offer, const OfferListener* listener, void* data);
};

} // namespace Platform::Wayland
