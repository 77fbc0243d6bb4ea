#pragma once

// USB identities of the loggers. The adapter's vendor id is the maker's own; the logger search,
// the plug detector and the controller's port list all read it from here.
namespace UsbIds {
constexpr int AdapterVendorId = 0x16D0;
constexpr int AdapterProductId = 0x1000;
constexpr int DravionVendorId = 0x0483;
constexpr int DravionProductId = 0x5740;
} // namespace UsbIds
