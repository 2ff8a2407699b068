#include "Platform/Wayland/DataControl.h"

#include "Platform/Wayland/WaylandConnection.h"

#include "ext-data-control-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

namespace Platform::Wayland {

namespace {

// Opcodes, the same in both protocols.
enum : uint32_t {
    managerCreateDataSource = 0,
    managerGetDataDevice = 1,
    managerDestroy = 2,
    deviceSetSelection = 0,
    deviceDestroy = 1,
    deviceSetPrimarySelection = 2,
    sourceOffer = 0,
    sourceDestroy = 1,
    offerReceive = 0,
    offerDestroy = 1,
};

DataControlProtocol makeStandard() {
    DataControlProtocol p;
    p.manager = &ext_data_control_manager_v1_interface;
    p.device = &ext_data_control_device_v1_interface;
    p.source = &ext_data_control_source_v1_interface;
    p.offer = &ext_data_control_offer_v1_interface;
    p.primarySince = 1;
    return p;
}

DataControlProtocol makeWlroots() {
    DataControlProtocol p;
    p.manager = &zwlr_data_control_manager_v1_interface;
    p.device = &zwlr_data_control_device_v1_interface;
    p.source = &zwlr_data_control_source_v1_interface;
    p.offer = &zwlr_data_control_offer_v1_interface;
    p.primarySince = 2;
    return p;
}

uint32_t versionOf(wl_proxy* proxy) {
    return wl_proxy_get_version(proxy);
}

} // namespace

const DataControlProtocol& DataControlProtocol::standard() {
    static const DataControlProtocol protocol = makeStandard();
    return protocol;
}

const DataControlProtocol& DataControlProtocol::wlroots() {
    static const DataControlProtocol protocol = makeWlroots();
    return protocol;
}

const DataControlProtocol* DataControlProtocol::offeredBy(const WaylandConnection& connection) {
    for (const DataControlProtocol* protocol : {&standard(), &wlroots()}) {
        if (connection.global(protocol->manager->name))
            return protocol;
    }
    return nullptr;
}

QString DataControlProtocol::name() const {
    return QString::fromLatin1(manager->name);
}

wl_proxy* DataControlProtocol::createSource(wl_proxy* m) const {
    return wl_proxy_marshal_flags(m, managerCreateDataSource, source, versionOf(m), 0, nullptr);
}

wl_proxy* DataControlProtocol::getDevice(wl_proxy* m, wl_seat* seat) const {
    return wl_proxy_marshal_flags(m, managerGetDataDevice, device, versionOf(m), 0, nullptr, seat);
}

void DataControlProtocol::destroyManager(wl_proxy* m) const {
    wl_proxy_marshal_flags(m, managerDestroy, nullptr, versionOf(m), WL_MARSHAL_FLAG_DESTROY);
}

void DataControlProtocol::setSelection(wl_proxy* d, wl_proxy* s) const {
    wl_proxy_marshal_flags(d, deviceSetSelection, nullptr, versionOf(d), 0, s);
}

void DataControlProtocol::setPrimarySelection(wl_proxy* d, wl_proxy* s) const {
    wl_proxy_marshal_flags(d, deviceSetPrimarySelection, nullptr, versionOf(d), 0, s);
}

void DataControlProtocol::destroyDevice(wl_proxy* d) const {
    wl_proxy_marshal_flags(d, deviceDestroy, nullptr, versionOf(d), WL_MARSHAL_FLAG_DESTROY);
}

void DataControlProtocol::offerType(wl_proxy* s, const QByteArray& mimeType) const {
    wl_proxy_marshal_flags(s, sourceOffer, nullptr, versionOf(s), 0, mimeType.constData());
}

void DataControlProtocol::destroySource(wl_proxy* s) const {
    wl_proxy_marshal_flags(s, sourceDestroy, nullptr, versionOf(s), WL_MARSHAL_FLAG_DESTROY);
}

void DataControlProtocol::receive(wl_proxy* o, const QByteArray& mimeType, int fd) const {
    wl_proxy_marshal_flags(o, offerReceive, nullptr, versionOf(o), 0, mimeType.constData(), fd);
}

void DataControlProtocol::destroyOffer(wl_proxy* o) const {
    wl_proxy_marshal_flags(o, offerDestroy, nullptr, versionOf(o), WL_MARSHAL_FLAG_DESTROY);
}

void DataControlProtocol::listen(wl_proxy* device, const DeviceListener* listener, void* data) {
    wl_proxy_add_listener(device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(listener)),
                          data);
}

void DataControlProtocol::listen(wl_proxy* source, const SourceListener* listener, void* data) {
    wl_proxy_add_listener(source, reinterpret_cast<void (**)(void)>(const_cast<SourceListener*>(listener)),
                          data);
}

void DataControlProtocol::listen(wl_proxy* offer, const OfferListener* listener, void* data) {
    wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(listener)),
                          data);
}

} // namespace Platform::Wayland
